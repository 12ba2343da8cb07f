/*
 * Imports small definition lists into a real SQLite glossary and checks what was stored, what was
 * refused and what the user is told. The fixture makes a glossary holding one record, "kept",
 * opens it as a Database and hands its TPNote record set to importDefinitionFile or, where batches
 * matter, straight to a GlossarySink. Results are checked twice: in the returned ImportResult, and
 * by querying the file by its path over a connection of its own, which sees committed rows but not
 * an open batch. A fixed clock makes the stored dates predictable.
 */
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "import/definition_import.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::querySql;
using dexil::test::TempFolder;

namespace {

// Imports into a real glossary file and reads the rows back outside the store.
class GlossaryImportTest : public ::testing::Test {
protected:
    // The glossary starts with one record, so a count in these tests is the imported records plus
    // one, and "rowid > 1" picks out the imported ones.
    GlossaryImportTest()
    {
        test::makeGlossary(path, std::vector<QString>{"kept"});
        database = Database::open(path);
        noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    }

    // Goes through importDefinitionFile with whatever database and noteSet hold at the time, so a
    // test that assigns new ones to them sends its import to another table.
    ImportResult import(const QByteArray& bytes, int days = 30)
    {
        return importDefinitionFile(folder.write("list.htm", bytes), database, noteSet, clock,
                                    days);
    }
    // Reads by path and not through the database member, so it still works after a test has closed
    // that member.
    QString sql(const QString& query) const { return querySql(path, query); }
    QString terms() const
    {
        // The inner SELECT puts the rows in rowid order before group_concat joins them, so the
        // result shows the order in which the records were stored.
        return sql("SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM TPNote ORDER "
                   "BY rowid)");
    }

    // The order of these members matters: path is made from folder, and on destruction the record
    // set and the database go before the folder that holds their file.
    TempFolder folder;
    QString path = folder.file("g.mdb");
    // With 30 days added, this date crosses the end of both the month and the year: 9 days to 31
    // December and 21 more give 2027-01-21, at the same time of day.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30, 15))};
    Database database;
    RecordSet noteSet;
};

// The line end after "Its text" becomes a space in the stored text, which is why the first record
// ends in one. "more" is followed by the closing tag on the same line and has none.
TEST_F(GlossaryImportTest, StoresEachEntryAsANewMarkedRecordWithTheDates)
{
    const ImportResult result = import("<DL><DT>Term<DD>Its text\r\n<DT>Two<DD>more</DL>", 30);
    EXPECT_EQ(result.message(), "Imported 2 records.");
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "3");
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || Note830, '|') FROM TPNote WHERE "
                  "rowid > 1"),
              "Term=Its text |Two=more");
    EXPECT_EQ(sql("SELECT group_concat(NewFlag || ' ' || EntryDate || ' ' || ExpireDate, '|') "
                  "FROM TPNote WHERE rowid > 1"),
              "1 2026-12-22 10:30:15 2027-01-21 10:30:15|1 2026-12-22 10:30:15 2027-01-21 "
              "10:30:15");
    // The count of 3 includes "kept": an imported record leaves these four columns NULL, just as
    // they are in the record made with the glossary.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE Log IS NULL AND category IS NULL AND "
                  "subcategory IS NULL AND PubFlag IS NULL"),
              "3");
    // The record set that was opened before the import must count the new records too, without
    // being opened again.
    EXPECT_EQ(noteSet.recordCount(), 3);
}

TEST_F(GlossaryImportTest, AnOverlongTermIsSkippedAndNamedAndTheRecordsAroundItAreStored)
{
    // One character above the limit of 50, so this is the shortest plain term that is refused.
    const QByteArray longTerm(51, 'x');
    const ImportResult result =
        import("<DT>before<DD>1\r\n<DT>" + longTerm + "<DD>2\r\n<DT>after<DD>3\r\n");
    EXPECT_EQ(result.stored, 2);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].term, QString::fromLatin1(longTerm));
    EXPECT_TRUE(result.message().startsWith("Imported 2 records.\n"));
    EXPECT_TRUE(result.message().contains(QString::fromLatin1(longTerm)));
    EXPECT_TRUE(result.message().contains("longer than 50 characters"))
        << result.message().toStdString();
    EXPECT_EQ(terms(), "kept|before|after");
}

// The emoji is one character but two UTF-16 units. Fifty of them make 50 characters in 100 units
// and are stored; 50 x and an emoji make 51 characters and are refused; 49 y and an emoji make 50
// characters in 51 units and are stored, which a limit counted in units would refuse.
TEST_F(GlossaryImportTest, TermsAreMeasuredInCharactersNotUtf16Units)
{
    const QByteArray emoji = "\xF0\x9F\x98\x80";
    const QByteArray fifty = emoji.repeated(50);
    const QByteArray fiftyOne = QByteArray(50, 'x') + emoji;
    const ImportResult result = import("<DT>" + fifty + "<DD>1\r\n<DT>" + fiftyOne +
                                       "<DD>2\r\n<DT>" + QByteArray(49, 'y') + emoji + "<DD>3\r\n");
    EXPECT_EQ(result.stored, 2);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].term, QString::fromUtf8(fiftyOne));
    EXPECT_EQ(terms(), "kept|" + QString::fromUtf8(fifty) + "|" +
                           QString::fromUtf8(QByteArray(49, 'y') + emoji));
}

TEST_F(GlossaryImportTest, ALongListKeepsItsOrderAndItsSkippedEntriesInOrder)
{
    // Long enough to pass between the reading and the storing thread in
    // many pieces.
    QByteArray list = "<DL>\r\n";
    QStringList expected{"kept"};
    std::vector<QString> overlong;
    for (int i = 0; i < 3000; ++i) {
        // True for 350, 1050, 1750 and 2450, so 4 of the 3000 entries are refused and 2996 are
        // stored.
        if (i % 700 == 350) {
            // The number comes first and is padded with x to 60 characters, so the refused terms
            // are all different and their order can be checked.
            const QString term = QString::number(i).leftJustified(60, u'x');
            overlong.push_back(term);
            list += "<DT>" + term.toLatin1() + "<DD>refused\r\n";
        } else {
            expected << QString::number(i);
            list += "<DT>" + QByteArray::number(i) + "<DD>text " + QByteArray::number(i) + "\r\n";
        }
    }
    list += "</DL>\r\n";
    const ImportResult result = import(list);
    // One less than the size, because expected also holds "kept", which was there before the
    // import.
    EXPECT_EQ(result.stored, qint64(expected.size() - 1));
    ASSERT_EQ(result.skipped.size(), overlong.size());
    for (size_t i = 0; i < overlong.size(); ++i)
        EXPECT_EQ(result.skipped[i].term, overlong[i]);
    EXPECT_EQ(terms(), expected.join(u'|'));
    // The last entry is checked by its text as well, so the end of the list is known to have
    // arrived. Its line end gives the space at the end.
    EXPECT_EQ(sql("SELECT Note830 FROM TPNote WHERE ShortDesc = '2999'"), "text 2999 ");
}

TEST_F(GlossaryImportTest, AStoreThatFailsForGoodStopsTheImportAndSaysWhy)
{
    QByteArray list;
    for (int i = 0; i < 3000; ++i)
        list += "<DT>" + QByteArray::number(i) + "<DD>text\r\n";
    // A closed database is a failure of the whole import, not of one record. It is therefore
    // reported once as storeFailure, and none of the 3000 entries is listed as skipped although
    // none was stored.
    database.close();
    const ImportResult result = import(list);
    EXPECT_EQ(result.stored, 0);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_TRUE(result.storeFailure);
    EXPECT_TRUE(result.message().startsWith("Imported 0 records.\nThe import stopped: "))
        << result.message().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(GlossaryImportTest, ARecordTheTableRefusesIsUndoneAloneInsideItsBatch)
{
    // Another tool gave the table a unique index: the duplicate's own INSERT
    // fails, and the records before and after it in the batch are kept.
    execSql(path, "CREATE UNIQUE INDEX OneEach ON TPNote(ShortDesc)");
    // The record set is opened again along with the database, since the earlier one came from the
    // connection that is replaced here.
    database = Database::open(path);
    noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    const ImportResult result = import("<DT>first<DD>1\r\n<DT>kept<DD>dup\r\n<DT>last<DD>3\r\n");
    // The refused "kept" stands between two good entries. "first", already written in the open
    // batch, must survive the failed INSERT, and "last" must still find a batch it can be written
    // in.
    EXPECT_EQ(result.stored, 2);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].term, "kept");
    EXPECT_EQ(terms(), "kept|first|last");
    EXPECT_EQ(sql("PRAGMA integrity_check"), "ok");
}

// Rules another tool gave the table: one that rolls the whole batch back
// with a refused record, and one that drops a record without an error. The
// count is of the records really stored; the others are named.
TEST_F(GlossaryImportTest, RecordsATableRuleUndoesOrIgnoresAreCountedOutAndNamed)
{
    // The columns after ShortDesc, which the cases declare themselves because their conflict rules
    // hang on it.
    const QString columns = QStringLiteral("Note830, Log, category, subcategory, PubFlag, "
                                           "NewFlag, EntryDate, ExpireDate");
    // %1 takes the argument of RAISE, so the same trigger serves for ROLLBACK with a message and
    // for IGNORE.
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER Rule BEFORE INSERT ON TPNote WHEN new.ShortDesc = 'existing' BEGIN "
        "SELECT RAISE(%1); END");
    const QString rolledBack =
        QStringLiteral("A rule of the glossary table rolled back the whole transaction, so the "
                       "records written in it since it began are not stored either.");
    // "a" and "b" were accepted before "existing" rolled their batch back. They are reported as
    // one range with its first and last term and its count.
    const QString undone =
        QStringLiteral("\"a\" to \"b\" (2 records): stored, then undone by a rule of the "
                       "glossary table that rolled back their batch when \"existing\" was "
                       "refused.");
    const QString ignored = QStringLiteral(
        "A rule of the glossary table ignored the new record, so it was not stored.");
    // Five entries are imported: a, b, existing, c, d. After a rollback, a and b are lost with
    // "existing" and c and d go into a new batch: 2 stored, 3 not imported. After an ignore,
    // "existing" alone is missing: 4 stored, 1 not imported. "SELECT 1" does nothing and fills the
    // rule's place where the constraint in the table is the rule.
    const struct {
        const char* name;
        QString table;
        QString rule; // made once "existing" is stored
        qint64 stored;
        const char* terms;
        QStringList problems;
    } cases[] = {
        {"unique ON CONFLICT ROLLBACK",
         QStringLiteral("ShortDesc TEXT UNIQUE ON CONFLICT ROLLBACK, %1").arg(columns),
         QStringLiteral("SELECT 1"),
         2,
         "existing|c|d",
         {"Not imported, 3 records:",
          "\"existing\": The change would create a duplicate value in an index of the glossary "
          "table. " +
              rolledBack,
          undone}},
        {"RAISE(ROLLBACK)",
         QStringLiteral("ShortDesc TEXT, %1").arg(columns),
         trigger.arg(QStringLiteral("ROLLBACK, 'one existing is enough'")),
         2,
         "existing|c|d",
         {"Not imported, 3 records:",
          "\"existing\": A rule of the glossary table refused the change (one existing is "
          "enough). " +
              rolledBack,
          undone}},
        {"unique ON CONFLICT IGNORE",
         QStringLiteral("ShortDesc TEXT UNIQUE ON CONFLICT IGNORE, %1").arg(columns),
         QStringLiteral("SELECT 1"),
         4,
         "existing|a|b|c|d",
         {"Not imported, 1 records:", "\"existing\": " + ignored}},
        {"RAISE(IGNORE)",
         QStringLiteral("ShortDesc TEXT, %1").arg(columns),
         trigger.arg(QStringLiteral("IGNORE")),
         4,
         "existing|a|b|c|d",
         {"Not imported, 1 records:", "\"existing\": " + ignored}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ruled = folder.file(QStringLiteral("%1.mdb").arg(QLatin1String(c.name)));
        // The trigger has to come after the INSERT, or it would refuse the very row that the
        // import is to collide with.
        execSql(ruled, QStringLiteral("CREATE TABLE TPNote (%1); INSERT INTO TPNote (ShortDesc) "
                                      "VALUES ('existing'); %2")
                           .arg(c.table, c.rule));
        database = Database::open(ruled);
        noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const ImportResult result = import("<DL><DT>a<DD>1<DT>b<DD>2<DT>existing<DD>3<DT>c<DD>4"
                                           "<DT>d<DD>5</DL>");
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.summary(), QStringLiteral("Imported %1 records.").arg(c.stored));
        EXPECT_EQ(result.problems(), c.problems);
        EXPECT_FALSE(result.complete());
        // Asks the file of this case; terms() would read the fixture's own glossary, which is not
        // the one imported into.
        EXPECT_EQ(querySql(ruled, "SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc "
                                  "FROM TPNote ORDER BY rowid)"),
                  c.terms);
        EXPECT_EQ(querySql(ruled, "PRAGMA integrity_check"), "ok");
        database.close();
    }
}

// A failure that ends the import drops the open batch: its records were
// stored for a moment and are named as undone, not counted.
TEST_F(GlossaryImportTest, ABatchDroppedWhenTheImportStopsIsNamedAndNotCounted)
{
    // With this large last argument the batch stays open over both stores; the tests below that
    // pass 0 get a commit for each stored record.
    GlossarySink sink(database, noteSet, clock, 30, 3'600'000);
    EXPECT_EQ(sink.store("a", "1"), std::nullopt);
    EXPECT_EQ(sink.store("b", "2"), std::nullopt);
    // Closing drops the open transaction behind the sink's back. The sink finds out at its next
    // store, which throws: a returned value would mean that this one record was refused and that
    // the import can go on.
    database.close();
    EXPECT_THROW(sink.store("c", "3"), DexilError);
    EXPECT_EQ(sink.committed(), 0);
    ASSERT_EQ(sink.undone().size(), 1u);
    // No refused record caused this loss, so the last field is empty, and the message below says
    // "when the import stopped" instead of naming a term.
    EXPECT_EQ(sink.undone()[0], (UndoneBatch{2, "a", "b", std::nullopt}));

    // The sink was driven by hand, so the result is put together by hand too. The message gives
    // the count first, then the lost records, then the reason for stopping.
    ImportResult result;
    result.undone = sink.undone();
    result.storeFailure =
        DexilError(ErrorNumber::ObjectClosed, QStringLiteral("the glossary was closed"), QString());
    EXPECT_EQ(result.message(), "Imported 0 records.\n"
                                "Not imported, 2 records:\n"
                                "\"a\" to \"b\" (2 records): stored, then undone when the "
                                "import stopped.\n"
                                "The import stopped: the glossary was closed");
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(GlossaryImportTest, AFileThatCannotBeReadOrIsEmptyStoresNothingAndSaysWhy)
{
    // A file that holds a byte-order mark and nothing else counts as empty, in UTF-8 and in both
    // byte orders of UTF-16.
    const struct {
        QString file;
        const char* message;
    } cases[] = {
        {folder.file("missing.htm"), "The file \"missing.htm\" cannot be opened"},
        {folder.write("empty.htm", ""), "The file \"empty.htm\" is empty."},
        {folder.write("bom.htm", "\xEF\xBB\xBF"), "The file \"bom.htm\" is empty."},
        {folder.write("le.htm", "\xFF\xFE"), "The file \"le.htm\" is empty."},
        {folder.write("be.htm", "\xFE\xFF"), "The file \"be.htm\" is empty."},
    };
    for (const auto& c : cases) {
        const ImportResult result = importDefinitionFile(c.file, database, noteSet, clock, 30);
        ASSERT_TRUE(result.fileError) << c.message;
        // Compared by its start, because the message for the missing file goes on with the
        // system's own reason.
        EXPECT_TRUE(result.fileError->text().startsWith(c.message))
            << result.fileError->text().toStdString();
        // A file error stands alone as the message, without an "Imported 0 records." before it.
        EXPECT_EQ(result.message(), result.fileError->text());
        EXPECT_EQ(result.stored, 0);
    }
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(GlossaryImportTest, AUtf16ListIsReadByItsByteOrderMark)
{
    const QString list = QStringLiteral("<DL>\r\n<DT>Caf\u00E9<DD>\u20AC \U0001F600\r\n"
                                        "second line\r\n<DT>Two<DD>2</DL>\r\n");
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Made anew for each encoding, as an encoder writes the mark once, at the start of its
        // output.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const ImportResult result = import(encoder.encode(list));
        EXPECT_EQ(result.message(), "Imported 2 records.") << encoding;
    }
    // Both rounds import into the same glossary, so the two records appear twice, once from each
    // byte order. The line end inside the first text has become a space.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || Note830, '|') FROM TPNote WHERE "
                  "rowid > 1"),
              QStringLiteral("Caf\u00E9=\u20AC \U0001F600 second line |Two=2|"
                             "Caf\u00E9=\u20AC \U0001F600 second line |Two=2"));
}

TEST_F(GlossaryImportTest, RecordsBecomeVisibleToOthersWhenTheirBatchIsCommitted)
{
    {
        GlossarySink slow(database, noteSet, clock, 30, 3'600'000);
        EXPECT_EQ(slow.store("a", "1"), std::nullopt);
        EXPECT_EQ(slow.store("b", "2"), std::nullopt);
        // Two records are written but not committed, so another connection still sees just "kept".
        EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
        slow.finish();
        EXPECT_EQ(slow.committed(), 2);
        EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "3");
    }
    // The block above has ended the first sink before this one starts on the same database.
    GlossarySink eager(database, noteSet, clock, 30, 0);
    EXPECT_EQ(eager.store("c", "3"), std::nullopt);
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "4");
    // A refused term has no effect on the commits around it: "d" is stored and visible at once,
    // without a call of finish().
    EXPECT_TRUE(eager.store(QString(60, u'y'), "4").has_value());
    EXPECT_EQ(eager.store("d", "5"), std::nullopt);
    EXPECT_EQ(terms(), "kept|a|b|c|d");
}

TEST_F(GlossaryImportTest, TheCommitObserverHearsTheRunningTotalAfterEachCommit)
{
    std::vector<qint64> heard;
    GlossarySink sink(database, noteSet, clock, 30, 0);
    sink.setCommitObserver([&](qint64 committed) {
        // One more than the total, for the record "kept".
        heard.push_back(committed);
        // What the observer is told is already visible to other connections.
        EXPECT_EQ(sql("SELECT count(*) FROM TPNote").toLongLong(), committed + 1);
    });
    sink.store("a", "1");
    sink.store(QString(60, u'y'), "refused");
    sink.store("b", "2");
    sink.finish();
    // Two calls for two stored records: the refused term causes none, and finish() has nothing
    // left to commit and adds none.
    EXPECT_EQ(heard, (std::vector<qint64>{1, 2}));
}

} // namespace
