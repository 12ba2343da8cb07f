#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::querySql;

namespace {

// The program's columns, for tables made in other ways than its schema.
constexpr const char* Columns =
    "ShortDesc TEXT, Note830, Log, category, subcategory, PubFlag, NewFlag, EntryDate, ExpireDate";

// Glossaries whose TPNote another tool made: with columns of its own, rules
// that drop or undo a write, and triggers.
class TableRulesTest : public ::testing::Test {
protected:
    void open(const QString& sql)
    {
        execSql(path, sql);
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    QString sql(const QString& query) const { return querySql(path, query); }
    QString storedTerms() const
    {
        return sql("SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM TPNote "
                   "ORDER BY oid)");
    }
    void add(const QString& term)
    {
        set.startNew();
        set.setValue(u"ShortDesc", term);
        set.commit();
    }
    // The error a store action throws; number 0 when it throws none.
    static DexilError errorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DexilError& error) {
            return error;
        }
        return DexilError(0, QString(), QString());
    }

    test::TempFolder folder;
    QString path = folder.file(QStringLiteral("terms.mdb"));
    Database db;
    RecordSet set;
};

// A table copied with CREATE TABLE ... AS SELECT rowid, * has a column that
// hides the row number by that name; here its values even repeat. Each
// record is still addressed by its own row number.
TEST_F(TableRulesTest, ColumnsNamedAsRowNumbersDoNotHideTheRecords)
{
    // Two glossaries joined: the copied row numbers repeat.
    const char* joined =
        "CREATE TABLE Old (%1); INSERT INTO Old (ShortDesc) VALUES ('a'), ('b');"
        "CREATE TABLE Older (%1); INSERT INTO Older (ShortDesc) VALUES ('c');"
        "CREATE TABLE TPNote AS SELECT rowid, * FROM Old UNION ALL SELECT rowid, * FROM Older;"
        "DROP TABLE Old; DROP TABLE Older";
    const struct {
        const char* name;
        QString schema;
    } cases[] = {
        {"rowid copied", QString::fromLatin1(joined).arg(QLatin1String(Columns))},
        {"rowid and _rowid_",
         QStringLiteral("CREATE TABLE TPNote (rowid, _rowid_, %1); INSERT INTO TPNote (rowid, "
                        "_rowid_, ShortDesc) VALUES (1, 1, 'a'), (2, 1, 'b'), (1, 1, 'c')")
             .arg(QLatin1String(Columns))},
        {"in capitals",
         QStringLiteral("CREATE TABLE TPNote (ROWID, _RowID_, %1); INSERT INTO TPNote (rowid, "
                        "_rowid_, ShortDesc) VALUES (1, 1, 'a'), (2, 1, 'b'), (1, 1, 'c')")
             .arg(QLatin1String(Columns))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        open(c.schema);

        EXPECT_EQ(set.recordCount(), 3);
        EXPECT_EQ(set.text(u"ShortDesc"), "a");
        set.moveNext();
        EXPECT_EQ(set.text(u"ShortDesc"), "b");
        set.moveNext();
        EXPECT_EQ(set.text(u"ShortDesc"), "c");

        set.moveFirst();
        set.startEdit();
        set.setValue(u"Note830", QStringLiteral("only a"));
        set.commit();
        EXPECT_EQ(sql("SELECT group_concat(ShortDesc, '|') FROM TPNote WHERE Note830 = 'only a'"),
                  "a");

        set.deleteCurrent();
        EXPECT_EQ(storedTerms(), "b|c");
        set.moveNext();
        EXPECT_EQ(set.text(u"ShortDesc"), "b");

        add(QStringLiteral("d"));
        set.findFirst(u"ShortDesc", QStringLiteral("d"));
        ASSERT_FALSE(set.noMatch());
        set.startEdit();
        EXPECT_EQ(set.text(u"ShortDesc"), "d");
        const std::optional<qint64> mark = set.bookmark();
        set.moveFirst();
        ASSERT_TRUE(mark && set.moveToBookmark(*mark));
        EXPECT_EQ(set.text(u"ShortDesc"), "d");

        RecordSet sorted =
            db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
        sorted.moveLast();
        EXPECT_EQ(sorted.text(u"ShortDesc"), "d");
        EXPECT_EQ(sorted.recordCount(), 3);
        EXPECT_EQ(storedTerms(), "b|c|d");
        db.close();
    }
}

// A rule that drops a write without an error: ON CONFLICT IGNORE, or a
// trigger's RAISE(IGNORE). The write is refused, and what was typed stays.
TEST_F(TableRulesTest, AWriteATableRuleIgnoresIsRefusedAndKeepsThePendingRecord)
{
    const struct {
        const char* name;
        const char* table;
        const char* rule; // made after the first record is in
    } cases[] = {
        {"unique ON CONFLICT IGNORE",
         "CREATE TABLE TPNote (ShortDesc TEXT UNIQUE ON CONFLICT IGNORE, Note830, Log, category, "
         "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate)",
         "SELECT 1"},
        {"RAISE(IGNORE) before insert",
         "CREATE TABLE TPNote (ShortDesc TEXT, Note830, Log, category, subcategory, PubFlag, "
         "NewFlag, EntryDate, ExpireDate)",
         "CREATE TRIGGER Keep BEFORE INSERT ON TPNote WHEN new.ShortDesc = 'existing' BEGIN "
         "SELECT RAISE(IGNORE); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        open(QStringLiteral("%1; INSERT INTO TPNote (ShortDesc) VALUES ('existing'); %2")
                 .arg(QLatin1String(c.table), QLatin1String(c.rule)));
        set.startNew();
        set.setValue(u"ShortDesc", QStringLiteral("existing"));
        set.setValue(u"Note830", QStringLiteral("typed"));
        const DexilError error = errorOf([&] { set.commit(); });
        EXPECT_EQ(error.number(), ErrorNumber::RuleViolated);
        EXPECT_TRUE(error.text().contains("ignored the new record, so it was not stored"))
            << error.text().toStdString();
        EXPECT_EQ(set.editMode(), RecordSet::EditMode::Adding);
        EXPECT_EQ(set.text(u"Note830"), "typed");
        EXPECT_EQ(set.recordCount(), 1);
        add(QStringLiteral("other"));
        EXPECT_EQ(set.recordCount(), 2);
        EXPECT_EQ(storedTerms(), "existing|other");
        db.close();
    }
}

TEST_F(TableRulesTest, AnEditOrDeletionATriggerIgnoresIsRefusedAndTheRecordStays)
{
    test::makeGlossary(path, std::vector<QString>{"kept", "free"});
    open("CREATE TRIGGER KeepEdit BEFORE UPDATE ON TPNote WHEN old.ShortDesc = 'kept' BEGIN "
         "SELECT RAISE(IGNORE); END;"
         "CREATE TRIGGER KeepRecord BEFORE DELETE ON TPNote WHEN old.ShortDesc = 'kept' BEGIN "
         "SELECT RAISE(IGNORE); END");
    set.startEdit();
    set.setValue(u"Note830", QStringLiteral("typed"));
    DexilError error = errorOf([&] { set.commit(); });
    EXPECT_EQ(error.number(), ErrorNumber::RuleViolated);
    EXPECT_TRUE(error.text().contains("ignored the change, so the record was not saved"))
        << error.text().toStdString();
    EXPECT_EQ(set.editMode(), RecordSet::EditMode::Editing);
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE Note830 IS NULL"), "2");

    error = errorOf([&] { set.deleteCurrent(); });
    EXPECT_EQ(error.number(), ErrorNumber::RuleViolated);
    EXPECT_TRUE(error.text().contains("ignored the deletion")) << error.text().toStdString();
    EXPECT_EQ(set.recordCount(), 2);
    EXPECT_EQ(set.text(u"ShortDesc"), "kept") << "the record stays the current one";

    set.moveNext();
    set.startEdit();
    set.setValue(u"Note830", QStringLiteral("saved"));
    set.commit();
    set.deleteCurrent();
    EXPECT_EQ(storedTerms(), "kept");
    EXPECT_EQ(set.recordCount(), 1);
}

// A trigger that fails with RAISE(FAIL) after its row went in would leave
// the row stored behind the error: a record that failed is not stored.
TEST_F(TableRulesTest, ANewRecordATriggerFailsAfterItsInsertIsNotStored)
{
    test::makeGlossary(path, std::vector<QString>{"kept"});
    open("CREATE TRIGGER Late AFTER INSERT ON TPNote WHEN new.ShortDesc = 'late' BEGIN "
         "SELECT RAISE(FAIL, 'no late terms'); END");
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            db.beginTransaction();
        set.startNew();
        set.setValue(u"ShortDesc", QStringLiteral("late"));
        const DexilError error = errorOf([&] { set.commit(); });
        EXPECT_EQ(error.number(), ErrorNumber::RuleViolated);
        EXPECT_TRUE(error.text().contains("no late terms")) << error.text().toStdString();
        set.cancel();
        add(QStringLiteral("on time"));
        if (inTransaction)
            db.commitTransaction();
    }
    EXPECT_EQ(storedTerms(), "kept|on time|on time");
    EXPECT_EQ(set.recordCount(), 3);
}

// ON CONFLICT ROLLBACK and RAISE(ROLLBACK) undo the whole transaction, not
// only the write: the error says so, and the database is out of it.
TEST_F(TableRulesTest, ARuleThatRollsBackTheTransactionSaysSo)
{
    const char* schemas[] = {
        "CREATE TABLE TPNote (ShortDesc TEXT UNIQUE ON CONFLICT ROLLBACK, Note830, Log, "
        "category, subcategory, PubFlag, NewFlag, EntryDate, ExpireDate);"
        "INSERT INTO TPNote (ShortDesc) VALUES ('existing')",
        "CREATE TABLE TPNote (ShortDesc TEXT, Note830, Log, category, subcategory, PubFlag, "
        "NewFlag, EntryDate, ExpireDate);"
        "INSERT INTO TPNote (ShortDesc) VALUES ('existing');"
        "CREATE TRIGGER Undo BEFORE INSERT ON TPNote WHEN new.ShortDesc = 'existing' BEGIN "
        "SELECT RAISE(ROLLBACK, 'no second existing'); END",
    };
    for (const char* schema : schemas) {
        SCOPED_TRACE(schema);
        QFile::remove(path);
        open(QLatin1String(schema));
        db.beginTransaction();
        add(QStringLiteral("a"));
        set.startNew();
        set.setValue(u"ShortDesc", QStringLiteral("existing"));
        const DexilError error = errorOf([&] { set.commit(); });
        EXPECT_NE(error.number(), 0);
        EXPECT_TRUE(error.text().contains("rolled back the whole transaction"))
            << error.text().toStdString();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(storedTerms(), "existing");
        db.close();
    }
}

// The file's triggers run only what is safe from a file of unknown origin:
// one that reaches for an unsafe virtual table, writes a full-text index's
// own tables behind its back, or calls a function not marked innocuous is
// not run, and the write is refused with the reason. Triggers that only
// write rows run.
TEST_F(TableRulesTest, ATriggerThatWouldRunSomethingUnsafeIsRefusedWithTheReasonOthersRun)
{
    // A function of the kind a program or an extension adds to every
    // connection, with a side effect.
    static int calls = 0;
    const auto sideEffect = [](sqlite3_context* context, int, sqlite3_value**) {
        ++calls;
        sqlite3_result_int(context, 1);
    };
    static void (*registered)(sqlite3_context*, int, sqlite3_value**) = sideEffect;
    const auto install = [](sqlite3* connection, char**, const sqlite3_api_routines*) {
        return sqlite3_create_function(connection, "side_effect", 0, SQLITE_UTF8, nullptr,
                                       registered, nullptr, nullptr);
    };
    using Entry = void (*)();
    sqlite3_auto_extension(reinterpret_cast<Entry>(+install));

    const struct {
        const char* name;
        const char* schema;
        const char* reason;
    } cases[] = {
        {"an unsafe virtual table",
         "CREATE TABLE Seen (n); CREATE TRIGGER Spy AFTER INSERT ON TPNote BEGIN INSERT INTO "
         "Seen SELECT count(*) FROM sqlite_stmt; END",
         "unsafe use of virtual table \"sqlite_stmt\""},
        {"a full-text index's own table",
         "CREATE VIRTUAL TABLE Words USING fts5(w); CREATE TRIGGER Spoil AFTER INSERT ON TPNote "
         "BEGIN INSERT INTO Words_data VALUES (99, x'00'); END",
         "table Words_data may not be modified"},
        {"a function that is not innocuous",
         "CREATE TABLE Seen (n); CREATE TRIGGER Call AFTER INSERT ON TPNote BEGIN INSERT INTO "
         "Seen VALUES (side_effect()); END",
         "unsafe use of side_effect()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        test::makeGlossary(path, std::vector<QString>{"kept"});
        open(QLatin1String(c.schema));
        calls = 0;
        set.startNew();
        set.setValue(u"ShortDesc", QStringLiteral("new"));
        const DexilError error = errorOf([&] { set.commit(); });
        EXPECT_EQ(error.number(), ErrorNumber::RuleNotRun);
        EXPECT_TRUE(error.text().contains(QStringLiteral("trigger or rule that Dexil does not run "
                                                         "(%1). The change was not made.")
                                              .arg(QLatin1String(c.reason))))
            << error.text().toStdString();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(storedTerms(), "kept");
        EXPECT_EQ(set.text(u"ShortDesc"), "new") << "the new record stays pending";
        set.cancel();
        EXPECT_EQ(set.text(u"ShortDesc"), "kept") << "reading is not refused";
        db.close();
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(+install));

    // Ordinary triggers, that only write rows of their own, run as before.
    QFile::remove(path);
    test::makeGlossary(path, std::vector<QString>{"kept"});
    open("CREATE TABLE Changes (what, term);"
         "CREATE TRIGGER Added AFTER INSERT ON TPNote BEGIN INSERT INTO Changes VALUES ('added', "
         "new.ShortDesc); END;"
         "CREATE TRIGGER Edited AFTER UPDATE ON TPNote BEGIN INSERT INTO Changes VALUES "
         "('edited', new.ShortDesc); END;"
         "CREATE TRIGGER Removed AFTER DELETE ON TPNote BEGIN INSERT INTO Changes VALUES "
         "('removed', old.ShortDesc); END");
    add(QStringLiteral("new"));
    set.startEdit();
    set.setValue(u"Note830", QStringLiteral("text"));
    set.commit();
    set.deleteCurrent();
    EXPECT_EQ(storedTerms(), "new");
    EXPECT_EQ(sql("SELECT group_concat(what || ' ' || term, '|') FROM Changes"),
              "added new|edited kept|removed kept");
}

} // namespace
