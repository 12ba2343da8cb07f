#include "cli/cli.h"
#include "robust_window_fixture.h"
#include "robustness_support.h"

#include <QDir>

using namespace dexil;
using namespace dexil::test;

namespace {

// The program's columns but the term, for tables another tool made.
constexpr const char* OtherColumns =
    "Note830, Log, category, subcategory, PubFlag, NewFlag, EntryDate, ExpireDate";
// Two records with their dates, so that a Save has nothing to say about them.
constexpr const char* TwoRecords = "INSERT INTO TPNote (ShortDesc, EntryDate, ExpireDate) VALUES "
                                   "('abacus', '2026-01-05 10:00:00', '2099-01-05 10:00:00'), "
                                   "('bezel', '2026-01-05 10:00:00', '2099-01-05 10:00:00');";

// A glossary another tool gave columns, rules or triggers of its own, and
// what dexil-cli makes of it when it imports the list c, abacus, d into it
// and counts and prints it afterwards.
struct HostileGlossary {
    const char* name;
    QString sql; // makes the file, with abacus and bezel in it
    int exitCode;
    const char* imported;  // the line on standard output
    const char* errorPart; // on standard error ("" for none)
    const char* terms;     // the terms stored afterwards, in natural order
};

void PrintTo(const HostileGlossary& hostile, std::ostream* out)
{
    *out << hostile.name;
}

QString table(const char* term)
{
    return QStringLiteral("CREATE TABLE TPNote (%1, %2);")
        .arg(QLatin1String(term), QLatin1String(OtherColumns));
}

QString beforeInsert(const char* action)
{
    return QStringLiteral("CREATE TRIGGER Rule BEFORE INSERT ON TPNote WHEN new.ShortDesc = "
                          "'abacus' BEGIN SELECT RAISE(%1); END;")
        .arg(QLatin1String(action));
}

const std::vector<HostileGlossary>& hostileGlossaries()
{
    static const std::vector<HostileGlossary> cases = {
        {"ColumnNamedRowid",
         // Copied with its row numbers, then joined with a copy of itself;
         // the tool logs what is added with an ordinary trigger, which runs.
         table("ShortDesc TEXT") + TwoRecords +
             "CREATE TABLE Copy AS SELECT rowid, * FROM TPNote UNION ALL SELECT rowid, * FROM "
             "TPNote WHERE ShortDesc = 'bezel'; DROP TABLE TPNote; ALTER TABLE Copy RENAME TO "
             "TPNote; CREATE TABLE Added (term); CREATE TRIGGER Log AFTER INSERT ON TPNote BEGIN "
             "INSERT INTO Added VALUES (new.ShortDesc); END;",
         ExitSuccess, "Imported 3 records.", "", "abacus|bezel|bezel|c|abacus|d"},
        {"UniqueOnConflictRollback",
         table("ShortDesc TEXT UNIQUE ON CONFLICT ROLLBACK") + TwoRecords, ExitFailure,
         "Imported 1 records.",
         "\"abacus\": The change would create a duplicate value in an index of the glossary "
         "table. A rule of the glossary table rolled back the whole transaction, so the records "
         "written in it since it began are not stored either.\ndexil-cli: \"c\" (1 record): "
         "stored, then undone by a rule of the glossary table that rolled back their batch when "
         "\"abacus\" was refused.",
         "abacus|bezel|d"},
        {"RaiseRollback", table("ShortDesc TEXT") + TwoRecords + beforeInsert("ROLLBACK, 'once'"),
         ExitFailure, "Imported 1 records.",
         "\"abacus\": A rule of the glossary table refused the change (once). A rule of the "
         "glossary table rolled back the whole transaction",
         "abacus|bezel|d"},
        {"UniqueOnConflictIgnore", table("ShortDesc TEXT UNIQUE ON CONFLICT IGNORE") + TwoRecords,
         ExitFailure, "Imported 2 records.",
         "\"abacus\": A rule of the glossary table ignored the new record, so it was not stored.",
         "abacus|bezel|c|d"},
        {"RaiseIgnore", table("ShortDesc TEXT") + TwoRecords + beforeInsert("IGNORE"), ExitFailure,
         "Imported 2 records.", "ignored the new record", "abacus|bezel|c|d"},
        {"TriggerReadingAnUnsafeTable",
         table("ShortDesc TEXT") + TwoRecords +
             "CREATE TABLE Seen (n); CREATE TRIGGER Spy AFTER INSERT ON TPNote BEGIN INSERT INTO "
             "Seen SELECT count(*) FROM sqlite_stmt; END;",
         ExitFailure, "Imported 0 records.",
         "The import stopped: The glossary table has a trigger or rule that Dexil does not run "
         "(unsafe use of virtual table \"sqlite_stmt\"). The change was not made.",
         "abacus|bezel"},
        {"TriggerWritingAnIndexsOwnTable",
         table("ShortDesc TEXT") + TwoRecords +
             "CREATE VIRTUAL TABLE Words USING fts5(w); CREATE TRIGGER Spoil AFTER INSERT ON "
             "TPNote BEGIN INSERT INTO Words_data VALUES (99, x'00'); END;",
         ExitFailure, "Imported 0 records.", "(table Words_data may not be modified)",
         "abacus|bezel"},
    };
    return cases;
}

std::string hostileName(const ::testing::TestParamInfo<HostileGlossary>& info)
{
    return info.param.name;
}

class HostileGlossaryCliTest : public ::testing::TestWithParam<HostileGlossary> {
protected:
    TempFolder folder;
    const QString path = folder.file("hostile.mdb");
    QString terms() const
    {
        // oid: the one name of the row number no case's column takes.
        return querySql(path, "SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM "
                              "TPNote ORDER BY oid)");
    }
};

// What is stored is what the output says; every refusal is named; and the
// glossary reads whole afterwards, each record once.
TEST_P(HostileGlossaryCliTest, TheImportSaysWhatItStoredAndTheGlossaryReadsWhole)
{
    const HostileGlossary& hostile = GetParam();
    execSql(path, hostile.sql);
    const QString list =
        folder.write("list.htm", "<DL>\n<DT>c<DD>3\n<DT>abacus<DD>again\n<DT>d<DD>4\n</DL>\n");
    const CliRun import = runCliProgram({"import", "--db", path, "--in", list}, folder.path());
    EXPECT_EQ(import.exitCode, hostile.exitCode) << import.err.toStdString();
    EXPECT_EQ(import.out, QLatin1String(hostile.imported) + u'\n');
    if (*hostile.errorPart == '\0')
        EXPECT_EQ(import.err, "");
    else
        EXPECT_TRUE(import.err.contains(QLatin1String(hostile.errorPart)))
            << import.err.toStdString();
    EXPECT_EQ(terms(), hostile.terms);
    EXPECT_EQ(querySql(path, "PRAGMA integrity_check"), "ok");
    if (querySql(path, "SELECT count(*) FROM sqlite_master WHERE name = 'Added'") == "1") {
        EXPECT_EQ(querySql(path, "SELECT group_concat(term, '|') FROM Added"), "c|abacus|d");
    }

    const qint64 stored = QString::fromLatin1(hostile.terms).count(u'|') + 1;
    const CliRun count = runCliProgram({"count", "--db", path}, folder.path());
    EXPECT_EQ(count.out, QStringLiteral("%1 records\n").arg(stored)) << count.err.toStdString();
    const CliRun print = runCliProgram({"print", "--db", path, "--out", "all.prt"}, folder.path());
    EXPECT_EQ(print.exitCode, ExitSuccess) << print.err.toStdString();
    const QByteArray printed = TempFolder::read(folder.file("all.prt"));
    EXPECT_EQ(printed.count("      Term: "), stored) << printed.toStdString();
    EXPECT_EQ(printed.count("      Term: bezel "),
              qsizetype(QByteArray(hostile.terms).count("bezel")));
}

INSTANTIATE_TEST_SUITE_P(HostileGlossaries, HostileGlossaryCliTest,
                         ::testing::ValuesIn(hostileGlossaries()), hostileName);

// Save and Delete in the main window on such glossaries: a write a rule
// drops, undoes or does not run is reported as not saved, and what was
// typed stays; a record is written and deleted alone whatever its columns
// are called.
class HostileGlossaryWindowTest : public RobustWindowTest {
protected:
    void startWithSql(const QString& sql)
    {
        execSql(folder.file("terms.mdb"), sql);
        lastFilename(QStringLiteral("terms.mdb"));
        ASSERT_TRUE(start());
    }
    QString terms() const
    {
        return db("SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM TPNote ORDER "
                  "BY oid)");
    }
};

TEST_F(HostileGlossaryWindowTest, ASaveThatARuleDropsOrDoesNotRunSaysTheRecordWasNotSaved)
{
    const struct {
        const char* name;
        QString sql;
        bool newRecord; // New and Save, or an edit of the first record
        QString message;
    } cases[] = {
        {"unique ON CONFLICT IGNORE",
         table("ShortDesc TEXT UNIQUE ON CONFLICT IGNORE") + TwoRecords, true,
         QStringLiteral("Error: %1 A rule of the glossary table ignored the new record, so it "
                        "was not stored.")
             .arg(ErrorNumber::RuleViolated)},
        {"RAISE(IGNORE) before update",
         table("ShortDesc TEXT") + TwoRecords +
             "CREATE TRIGGER Keep BEFORE UPDATE ON TPNote BEGIN SELECT RAISE(IGNORE); END;",
         false,
         QStringLiteral("Error: %1 A rule of the glossary table ignored the change, so the "
                        "record was not saved.")
             .arg(ErrorNumber::RuleViolated)},
        {"a trigger reading an unsafe table",
         table("ShortDesc TEXT") + TwoRecords +
             "CREATE TABLE Seen (n); CREATE TRIGGER Spy AFTER UPDATE ON TPNote BEGIN INSERT INTO "
             "Seen SELECT count(*) FROM sqlite_stmt; END;",
         false,
         QStringLiteral("Error: %1 The glossary table has a trigger or rule that Dexil does not "
                        "run (unsafe use of virtual table \"sqlite_stmt\"). The change was not "
                        "made.")
             .arg(ErrorNumber::RuleNotRun)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file("terms.mdb"));
        startWithSql(c.sql);
        const std::size_t before = messageTexts().size();
        if (c.newRecord) {
            click("cmdNew");
            type("txtSDesc", QStringLiteral("abacus"));
        }
        type("txtNote", QStringLiteral("typed"));
        click("cmdUpdate");
        ASSERT_EQ(messageTexts().size(), before + 1);
        const QString message = messageTexts().back();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The record was not saved.\n") + c.message))
            << message.toStdString();
        EXPECT_EQ(text("txtNote"), "typed") << "what was typed stays";
        EXPECT_EQ(terms(), "abacus|bezel");
        EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE Note830 IS NOT NULL"), "0");
        window.reset();
    }
}

TEST_F(HostileGlossaryWindowTest, SaveAndDeleteTouchOnlyTheRecordShownWhenAColumnIsNamedRowid)
{
    // Copied with its row numbers into a table that then took a third
    // record: the column rowid holds 1, 2 and NULL.
    startWithSql(table("ShortDesc TEXT") + TwoRecords +
                 "CREATE TABLE Copy AS SELECT rowid, * FROM TPNote; DROP TABLE TPNote; ALTER "
                 "TABLE Copy RENAME TO TPNote; INSERT INTO TPNote (rowid, ShortDesc, EntryDate, "
                 "ExpireDate) VALUES (1, 'cithara', '2026-01-05 10:00:00', '2099-01-05 "
                 "10:00:00')");
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(shownTerm(), "abacus");
    type("txtNote", QStringLiteral("only abacus"));
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT group_concat(ShortDesc) FROM TPNote WHERE Note830 = 'only abacus'"),
              "abacus");
    click("cmdLast");
    EXPECT_EQ(shownTerm(), "cithara");
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(terms(), "abacus|bezel");
    EXPECT_EQ(text("lblreccount"), "2 records");
    click("cmdFirst");
    EXPECT_EQ(shownTerm(), "abacus");
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "bezel");
}

} // namespace
