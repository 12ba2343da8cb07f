/*
 * Runs whole CSV files through importCsvFile and exportCsvFile against glossary files on disk, and
 * checks the result object, the rows read back by SQL and the exported bytes. The fixture starts
 * each test with an empty g.mdb: import() writes a text to a file and loads it into a glossary,
 * exported() writes a glossary out under both orderings, and sql() reads what was stored. Problems
 * are expected by the line of the file they start on, so quoted line breaks and blank lines count.
 * Some tests chain both directions, where a second export must match the first byte for byte.
 */
#include "csv/csv_export.h"
#include "csv/csv_import.h"
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::RawRecord;
using dexil::test::TempFolder;

namespace {

// All nine columns in the order the export writes them. This must stay above ExportStart, which is
// built from it: constants in one file are initialized from top to bottom.
const QByteArray Header =
    "ShortDesc,Note830,Log,category,subcategory,PubFlag,NewFlag,EntryDate,ExpireDate\r\n";
// What an export starts with: the byte-order mark, then the header.
const QByteArray ExportStart = "\xEF\xBB\xBF" + Header;

// GoogleTest builds a new fixture for each test, so rows one test stores in g.mdb are not seen by
// the next. Tests that need other contents make a further glossary in the same folder and pass its
// name.
class CsvImportTest : public ::testing::Test {
protected:
    // The folder member is already constructed when this body runs, so path() can be used. The
    // vector's type is spelled out because makeGlossary also takes a vector of QString, and a bare
    // {} would not say which is meant.
    CsvImportTest() { test::makeGlossary(path("g.mdb"), std::vector<RawRecord>{}); }

    QString path(const QString& name) const { return folder.file(name); }
    CsvImportResult import(const QByteArray& csv, const QString& glossary = "g.mdb")
    {
        // Every import uses the same name, so a test that imports several times finds only its
        // latest input in the folder.
        const QString file = folder.write("in.csv", csv);
        // Both objects live only until the return, the record set going first, so the import is
        // finished and the glossary closed by the time a test reads it through sql() or
        // exported().
        Database database = Database::open(path(glossary));
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        return importCsvFile(file, database, noteSet);
    }
    // The export's bytes, the same whichever way it puts the rows in order.
    QByteArray exported(const QString& glossary)
    {
        // Both orderings export from this one open database to the same path, so the second run
        // also has to replace an existing file.
        const Database database = Database::open(path(glossary));
        const QString out = path(glossary + ".csv");
        QByteArray bytes;
        for (const CsvExportOrdering ordering :
             {CsvExportOrdering::ByRanks, CsvExportOrdering::WhileReading}) {
            const std::optional<DexilError> error = exportCsvFile(out, database, nullptr, ordering);
            // error is dereferenced only if the check fails, as GoogleTest evaluates the streamed
            // text just then.
            EXPECT_FALSE(error) << error->text().toStdString();
            const QByteArray made = TempFolder::read(out);
            // bytes is null only on the first pass, which has nothing to compare with; a finished
            // export is never empty, since it holds at least the mark and the header.
            EXPECT_TRUE(bytes.isNull() || made == bytes) << "both orderings give the same bytes";
            bytes = made;
        }
        // These are the bytes of the last ordering. If the two differed, the test is already
        // marked as failed, though it still runs on.
        return bytes;
    }
    QString sql(const QString& query, const QString& glossary = "g.mdb") const
    {
        return querySql(path(glossary), query);
    }

    TempFolder folder;
};

TEST_F(CsvImportTest, ExportsByTermWithAHeaderQuotingAndCrLf)
{
    // The rows go in as beta, Alpha, été and must come out sorted. Alpha holds nulls and the last
    // row empty strings, and both are written as empty fields.
    test::makeGlossary(path("src.mdb"),
                       std::vector<RawRecord>{
                           {"beta", "two\r\nlines", "say \"hi\"", "c,1", "s;2", 1, 0,
                            "1997-03-05 08:09:10", "2030-12-31 00:00:00"},
                           {"Alpha", {}, {}, {}, {}, {}, {}, {}, {}},
                           {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), "x", "", "", "", 0, 1, {}, {}},
                       });
    // Only fields holding a comma, a quote or a line break are quoted, with inner quotes doubled.
    // The semicolon in s;2 stays bare because the comma is the separator.
    EXPECT_EQ(exported("src.mdb"),
              ExportStart + "Alpha,,,,,,,,\r\n"
                            "beta,\"two\r\nlines\",\"say \"\"hi\"\"\",\"c,1\",\"s;2\",1,0,"
                            "1997-03-05 08:09:10,2030-12-31 00:00:00\r\n"
                            "\xC3\xA9t\xC3\xA9,x,,,,0,1,,\r\n");
}

TEST_F(CsvImportTest, ARoundTripGivesTheSameBytes)
{
    // The 300 rows share seven terms, 42 or 43 rows each, and every definition differs. Rows with
    // equal terms must therefore keep their order through export, import and the second export, or
    // the bytes would not match. Each definition also needs quoting, as it holds a comma, quotes
    // and a line break.
    std::vector<RawRecord> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({QStringLiteral("term %1").arg(i % 7),
                        QStringLiteral("def,\"%1\"\n").arg(i),
                        i % 3 ? QVariant() : QVariant(QString("log")),
                        "cat",
                        "",
                        i % 2,
                        i % 3 == 0 ? QVariant() : QVariant(1),
                        "2026-01-02 03:04:05",
                        {}});
    test::makeGlossary(path("src.mdb"), rows);
    const QByteArray first = exported("src.mdb");
    ASSERT_TRUE(first.startsWith(ExportStart)) << "the export starts with a byte-order mark";
    // The copy starts empty, so everything in its export comes from the imported file.
    test::makeGlossary(path("copy.mdb"), std::vector<RawRecord>{});
    const CsvImportResult result = import(first, "copy.mdb");
    EXPECT_TRUE(result.complete()) << result.message().toStdString();
    EXPECT_EQ(result.stored, 300);
    // Empty strings and nulls look alike in the file, so this compares the written form, not how
    // the empty subcategory is stored.
    EXPECT_EQ(exported("copy.mdb"), first);
}

TEST_F(CsvImportTest, ColumnsInAnyOrderAndMissingOnesEmpty)
{
    // Header names match whatever their case. The empty EntryDate of the second row is stored as
    // null, like the Note830 column the file lacks, and the day alone in the first row gets
    // midnight.
    const CsvImportResult result =
        import("newflag,EntryDate,SHORTDESC\n1,2026-12-22,one\n0,,two\n");
    EXPECT_TRUE(result.complete()) << result.message().toStdString();
    EXPECT_EQ(result.message(), "Imported 2 records.\nThey are marked to be published.");
    // Without a PubFlag column the records are to be published, not left
    // never reviewed.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '|' || ifnull(NewFlag, 'null') || '|' || "
                  "ifnull(EntryDate, 'null') || '|' || ifnull(PubFlag, 'null') || '|' || "
                  "ifnull(Note830, 'null'), ';') FROM TPNote"),
              "one|1|2026-12-22 00:00:00|0|null;two|0|null|0|null");
}

TEST_F(CsvImportTest, ASpreadsheetFileWithBomSemicolonsAndCrLfImports)
{
    // The mark must be dropped before the header is matched, or the first column would not be
    // ShortDesc. A quoted semicolon, comma or line break belongs to its field. The last row leaves
    // PubFlag empty and keeps it null, since the column itself is there.
    const CsvImportResult result =
        import("\xEF\xBB\xBFShortDesc;Note830;PubFlag\r\n\"a;b\";\"1,5\r\nmore\";1\r\nc;d;\r\n");
    EXPECT_TRUE(result.complete()) << result.message().toStdString();
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || Note830 || '=' || ifnull(PubFlag, "
                  "'null'), '|') FROM TPNote"),
              "a;b=1,5\r\nmore=1|c=d=null");
}

// Each bad row is named by its line; the good rows around it are stored and
// counted, and nothing of a bad row is.
TEST_F(CsvImportTest, BadRowsAreNamedByLineAndStoreNothingOfThemselves)
{
    // One character more than a term may have.
    const QByteArray longTerm(51, 'x');
    const CsvImportResult result = import("ShortDesc,Note830,PubFlag,EntryDate\n"
                                          "good1,a,1,2026-01-01 10:00:00\n"
                                          "many,a,1,,extra\n"
                                          "\"two\nlines\",ok,0,\n" +
                                          longTerm +
                                          ",a,,\n"
                                          "badflag,a,yes,\n"
                                          "baddate,a,,2026-02-30 10:00:00\n"
                                          "\n"
                                          "good2,b,,2026-01-01\n"
                                          "open,\"never closed\n");
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.stored, 3);
    // The problems come in file order after the count. A term that is too long is quoted by its
    // first 20 characters only.
    EXPECT_EQ(result.message(),
              "Imported 3 records.\n"
              "Line 3: 5 fields, but the header names 4.\n"
              "Line 6: the short term \"xxxxxxxxxxxxxxxxxxxx...\" is longer than 50 characters.\n"
              "Line 7: PubFlag is \"yes\", not 1, 0 or empty.\n"
              "Line 8: EntryDate is \"2026-02-30 10:00:00\", not a date (YYYY-MM-DD "
              "HH:MM:SS, M/D/YYYY or the short date of the system).\n"
              "Line 11: a quoted field is not closed.");
    // The rowid gives the order of insertion, so this also shows that the good rows kept their
    // order around the refused ones.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM TPNote ORDER BY "
                  "rowid)"),
              "good1|two\nlines|good2");
}

// Fields stored as they are read and fields converted first end the same:
// a byte-order mark in front of a field is dropped (one alone is an empty
// field, and a line of one a blank line), a day alone is its midnight, a
// text ends at a NUL; the term's limit counts characters; an ISO date may have a T.
TEST_F(CsvImportTest, EachFieldIsStoredAsItsTextSays)
{
    // Fifty characters in 100 bytes of UTF-8: a limit that counted bytes would refuse this term.
    QByteArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "\xC3\xA9";
    // The explicit length 3 keeps the NUL and the b behind it in the input; without it the array
    // would end at the NUL and the case would test nothing. The years 0100 and 0099 stand on
    // either side of the earliest one accepted.
    const CsvImportResult result = import("ShortDesc,Note830,PubFlag,EntryDate\n"
                                          "\xEF\xBB\xBFmarked,\xEF\xBB\xBF,1,2026-01-05\n" +
                                          fifty + "," + QByteArray("a\0b", 3) +
                                          ",0,2026-01-05 10:00:00\n"
                                          "ok,x,,0100-01-01\n"
                                          "\xEF\xBB\xBF\n"
                                          "early,x,,0099-12-31 00:00:00\n" +
                                          fifty +
                                          "\xC3\xA9,x,,\n"
                                          "flag,x,2,\n"
                                          "iso,x,,2026-01-05T10:00:00\n");
    EXPECT_EQ(
        result.message(),
        QString::fromUtf8("Imported 4 records.\n"
                          "Line 6: EntryDate is \"0099-12-31 00:00:00\", not a date (YYYY-MM-DD "
                          "HH:MM:SS, M/D/YYYY or the short date of the system).\n"
                          "Line 7: the short term \"" +
                          fifty.left(40) +
                          "...\" is longer than 50 characters.\n"
                          "Line 8: PubFlag is \"2\", not 1, 0 or empty."));
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '|' || ifnull(Note830, 'null') || '|' || "
                  "ifnull(PubFlag, 'null') || '|' || ifnull(EntryDate, 'null'), ';') FROM "
                  "(SELECT * FROM TPNote ORDER BY rowid)"),
              QString::fromUtf8("marked|null|1|2026-01-05 00:00:00;" + fifty +
                                "|a|0|2026-01-05 10:00:00;ok|x|null|0100-01-01 00:00:00;"
                                "iso|x|null|2026-01-05 10:00:00"));
}

// Rows go in by runs of many at once; a bad row or one with other fields
// filled among them changes nothing of what is stored, or of its order.
// Whole blocks of good rows, with flags that differ, go the same way.
TEST_F(CsvImportTest, RowsAreStoredInTheirOrderAroundBadRowsAndOtherShapes)
{
    QByteArray csv = "ShortDesc,Note830,NewFlag,EntryDate\r\n";
    QStringList expected;
    for (int i = 0; i < 900; ++i) {
        const QByteArray term = "term " + QByteArray::number(i);
        if (i >= 300)
            csv += term + ",\"def " + QByteArray::number(i) + "\"," + (i % 2 ? "0" : "1") +
                   ",2026-01-05 10:00:00\r\n";
        else if (i == 40)
            csv += term + ",x,maybe,\r\n";
        else if (i == 150)
            csv += term + ",x,1,,extra\r\n";
        else if (i >= 100 && i < 111)
            csv += term + ",,1,2026-01-05 10:00:00\r\n";
        else
            csv += term + ",\"def " + QByteArray::number(i) + "\",1,2026-01-05 10:00:00\r\n";
        // The two refused rows are left out, which leaves 898 of the 900.
        if (i != 40 && i != 150)
            expected << QString::fromUtf8(term);
    }
    const CsvImportResult result = import(csv);
    EXPECT_EQ(result.stored, 898);
    EXPECT_EQ(result.problemLines(),
              QStringList({"Line 42: NewFlag is \"maybe\", not 1, 0 or empty.",
                           "Line 152: 5 fields, but the header names 4."}));
    // Joining the terms by rowid compares the complete order at once, so a row stored late or
    // twice shows up as well as a missing one.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc FROM TPNote ORDER BY "
                  "rowid)"),
              expected.join(u'|'));
    // Exactly the eleven rows 100 to 110 have no definition; a higher count would mean that the
    // empty field spread to their neighbours.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE Note830 IS NULL AND NewFlag = 1 AND "
                  "EntryDate = '2026-01-05 10:00:00'"),
              "11");
    // substr counts from 1 and "term " has five characters, so position 6 starts the number. Each
    // definition must carry the number of its own term: 898 rows less the eleven without a
    // definition.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE Note830 = 'def ' || substr(ShortDesc, 6)"),
              "887");
    // An even row has NewFlag 1 and an odd one 0, which is 1 minus the remainder. typeof makes
    // sure the flag is stored as an integer and not as text.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE CAST(substr(ShortDesc, 6) AS INTEGER) >= 300 "
                  "AND typeof(NewFlag) = 'integer' AND NewFlag = 1 - CAST(substr(ShortDesc, 6) "
                  "AS INTEGER) % 2 AND EntryDate = '2026-01-05 10:00:00'"),
              "600");
}

// A bad header refuses the whole file through fileError, and message() is then that error alone,
// without a count of records.
TEST_F(CsvImportTest, ABadHeaderStoresNothing)
{
    // The second case repeats the column in another case, and the message gives the field's own
    // spelling, ShortDesc.
    const struct {
        QByteArray csv;
        QString message;
    } cases[] = {
        {"ShortDesc,Colour\na,b\n",
         "Line 1: the column \"Colour\" is not a field of the glossary."},
        {"ShortDesc,shortdesc\na,b\n", "Line 1: the column \"ShortDesc\" is named twice."},
        {"", "The file holds no header line."},
    };
    for (const auto& c : cases) {
        const CsvImportResult result = import(c.csv);
        ASSERT_TRUE(result.fileError);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_EQ(result.stored, 0);
    }
    // All the cases import into the same g.mdb, so one count at the end covers them together.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "0");
}

TEST_F(CsvImportTest, RowsARuleOfTheTableRollsBackAreCountedOut)
{
    // This table has the usual columns plus a trigger. RAISE(ROLLBACK) does more than refuse its
    // own row: SQLite undoes the whole open transaction, and with it the rows stored earlier in
    // the batch.
    test::execSql(path("ruled.mdb"),
                  "CREATE TABLE TPNote (ShortDesc TEXT, Note830 TEXT, Log TEXT, category TEXT, "
                  "subcategory TEXT, PubFlag INTEGER, NewFlag INTEGER, EntryDate TEXT, "
                  "ExpireDate TEXT); CREATE TRIGGER Rule BEFORE INSERT ON TPNote WHEN "
                  "new.ShortDesc = 'refused' BEGIN SELECT RAISE(ROLLBACK, 'no'); END");
    const CsvImportResult result = import("ShortDesc\na\nb\nrefused\nc\n", "ruled.mdb");
    // a and b were stored and then undone, so they must not be counted; c comes after the rollback
    // and is stored on its own.
    EXPECT_EQ(result.stored, 1);
    // An assert, because the checks below index both problems.
    ASSERT_EQ(result.problems.size(), 2u);
    // The undone rows are named before the row that caused it, so the list stays in line order.
    EXPECT_EQ(result.problemLines()[0],
              "Lines 2 to 3: stored, then undone by a rule of the glossary table that rolled "
              "back their batch when line 4 was refused.");
    // Only the start is compared, which leaves the wording of the refusal itself open.
    EXPECT_TRUE(result.problemLines()[1].startsWith("Line 4: ")) << result.message().toStdString();
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc, '|') FROM TPNote", "ruled.mdb"), "c");
}

// Dates are written as the stored form says, however many a column holds
// and in whatever turn they come: the same bytes over and over, others
// between them, forms other than the stored one, and none.
TEST_F(CsvImportTest, EveryDateIsWrittenAsItsRecordHoldsIt)
{
    // Six different dates, so that the turns below can bring one back at once, after one other, or
    // after all the rest.
    const QString stored[] = {"2026-01-01 00:00:00", "2026-01-02 00:00:00", "2026-01-03 00:00:00",
                              "2026-01-04 00:00:00", "2026-01-05 00:00:00", "2026-01-06 00:00:00"};
    const QString turns[] = {stored[0],    stored[1], stored[0],
                             stored[2],    stored[3], stored[4],
                             stored[5],    stored[0], "2026-01-01T00:00:00",
                             "2026-01-01", stored[5], "",
                             stored[1],    stored[1]};
    std::vector<RawRecord> rows;
    QByteArray expected = ExportStart;
    int i = 0;
    for (const QString& date : turns) {
        // The number is padded to two digits, t00 to t13, so the sorted export keeps the order of
        // this loop. i goes up here, so both uses of it below see the next value: the first row
        // takes stored[5], the second stored[4], and ExpireDate runs through the dates backwards
        // while EntryDate follows turns.
        const QString term = QStringLiteral("t%1").arg(i++, 2, 10, QLatin1Char('0'));
        rows.push_back({term,
                        {},
                        {},
                        {},
                        {},
                        {},
                        {},
                        date.isEmpty() ? QVariant() : QVariant(date),
                        stored[(i * 5) % 6]});
        // The three stored shapes and what the export makes of them: nothing stays empty, a day of
        // ten characters gains midnight, and a T between day and time becomes a space.
        const QString written = date.isEmpty()      ? QString()
                                : date.size() == 10 ? date + " 00:00:00"
                                                    : QString(date).replace(u'T', u' ');
        // Seven commas lead from the term past six empty fields to EntryDate, the eighth column.
        expected += (term + ",,,,,,," + written + "," + stored[(i * 5) % 6] + "\r\n").toUtf8();
    }
    test::makeGlossary(path("dates.mdb"), rows);
    EXPECT_EQ(exported("dates.mdb"), expected);
}

// Values another program stored in a form not their field's are written
// empty and named, in the order the rows are written; the export goes on.
TEST_F(CsvImportTest, UnreadableValuesAreWrittenEmptyAndNamed)
{
    // The rows are stored in an order other than the sorted one, so the report can be seen to
    // follow the written rows and not the table.
    test::makeGlossary(
        path("odd.mdb"),
        std::vector<RawRecord>{
            {"odd", "text", {}, {}, {}, "maybe", 1, "garbage", "2026-01-01 00:00:00"},
            {"fine", {}, {}, {}, {}, 0, 0, {}, {}},
            {"also odd", {}, {}, {}, {}, 0, 0, {}, "never"}});
    const Database database = Database::open(path("odd.mdb"));
    for (const CsvExportOrdering ordering :
         {CsvExportOrdering::ByRanks, CsvExportOrdering::WhileReading}) {
        // A new report for each ordering, so that nothing from the first pass is counted in the
        // second.
        CsvExportReport report;
        const std::optional<DexilError> error =
            exportCsvFile(path("odd.csv"), database, &report, ordering);
        ASSERT_FALSE(error) << error->text().toStdString();
        // Only the unreadable values are blanked: the row "odd" loses PubFlag and EntryDate but
        // keeps its text, NewFlag and ExpireDate.
        EXPECT_EQ(TempFolder::read(path("odd.csv")), ExportStart +
                                                         "also odd,,,,,0,0,,\r\nfine,,,,,0,0,,\r\n"
                                                         "odd,text,,,,,1,,2026-01-01 00:00:00\r\n");
        // Rows with an unreadable value still count as exported.
        EXPECT_EQ(report.exported, 3);
        // The loop below indexes three entries, so any other number has to stop the test here.
        ASSERT_EQ(report.unreadable.size(), 3);
        // Sorted by term, "also odd" comes first; within "odd" the fields follow the column order,
        // PubFlag before EntryDate.
        const struct {
            const char* term;
            const char* field;
        } named[] = {{"also odd", "ExpireDate"}, {"odd", "PubFlag"}, {"odd", "EntryDate"}};
        for (int i = 0; i < 3; ++i) {
            const std::string text = report.unreadable[i].toStdString();
            EXPECT_TRUE(
                report.unreadable[i].startsWith(QStringLiteral("\"%1\": ").arg(named[i].term)))
                << text;
            EXPECT_TRUE(report.unreadable[i].contains(named[i].field)) << text;
            EXPECT_TRUE(report.unreadable[i].endsWith("It is written empty.")) << text;
        }
    }
}

// A glossary whose rows outgrow what the export holds in memory while it
// sorts them (the rest wait in a file): every row comes out whole, in the
// order of the sorted set, and the file imports and exports again to the
// same bytes. The table holds the terms out of order.
TEST_F(CsvImportTest, RowsPastWhatTheExportHoldsInMemoryComeOutWholeAndInOrder)
{
    // The SQL below multiplies by 7919, which shares no factor with 60000, so the remainders give
    // every number from 0 to 59999 exactly once: the terms are unique but out of order, starting
    // 0, 7919, 15838. A new row count must keep that property, or terms would repeat.
    constexpr int Rows = 60000;
    test::makeGlossary(path("big.mdb"), std::vector<RawRecord>{});
    // About 75 MB of rows: a term and a definition of 1,200 hex digits each.
    test::execSql(path("big.mdb"),
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < %1) INSERT INTO TPNote (ShortDesc, Note830) "
                                 "SELECT 'term ' || ((i * 7919) % %2), hex(randomblob(600)) FROM n")
                      .arg(Rows - 1)
                      .arg(Rows));
    // The definitions are random, so they have to be read back before the export to have something
    // to compare with.
    std::map<QByteArray, QByteArray> stored;
    std::vector<QByteArray> sortedTerms;
    {
        // The block closes this database before exported() opens the same file.
        const Database database = Database::open(path("big.mdb"));
        database.walkTable({Field::ShortDesc, Field::Note830}, [&](const StoredRecord& record) {
            std::string term;
            std::string note;
            record.appendText(term, Field::ShortDesc);
            record.appendText(note, Field::Note830);
            stored.emplace(QByteArray::fromStdString(term), QByteArray::fromStdString(note));
        });
        // The expected order is taken from a sorted record set, so the test makes no assumption of
        // its own about how "term 10" and "term 2" compare.
        RecordSet sorted =
            database.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
        for (sorted.moveFirst(); !sorted.atEnd(); sorted.moveNext())
            sortedTerms.push_back(sorted.text(u"ShortDesc").toUtf8());
    }
    // emplace ignores a key it already holds, so a full count proves both that every row was read
    // and that no term repeats.
    ASSERT_EQ(stored.size(), size_t(Rows));

    const QByteArray first = exported("big.mdb");
    ASSERT_TRUE(first.startsWith(ExportStart));
    // Splitting at bare line ends and commas works only because terms and hex digits never need
    // quoting.
    const QList<QByteArray> lines = first.mid(ExportStart.size()).split('\n');
    ASSERT_EQ(lines.size(), Rows + 1); // the last line end is followed by nothing
    for (int i = 0; i < Rows; ++i) {
        // Cuts off the carriage return that the split left at the end of the line.
        const QList<QByteArray> fields = lines[i].chopped(1).split(',');
        ASSERT_EQ(fields.size(), 9) << "line " << i;
        ASSERT_EQ(fields[0], sortedTerms[size_t(i)]) << "line " << i;
        // The term is looked up by what the line holds, so a definition that ended up beside
        // another row's term is caught.
        ASSERT_EQ(fields[1], stored[fields[0]]) << "line " << i;
    }
    // This has to come before import(), which adds in.csv to the folder. Hidden files are listed
    // too, so a leftover with a hidden name would also be seen.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"big.mdb", "big.mdb.csv", "g.mdb"}))
        << "nothing is left beside the file";

    // The rows go into the empty g.mdb, this time already in sorted order.
    const CsvImportResult result = import(first);
    EXPECT_EQ(result.stored, Rows) << result.message().toStdString();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files, some 70 MB each.
    EXPECT_TRUE(exported("g.mdb") == first) << "the round trip gives the same bytes";
}

TEST_F(CsvImportTest, TheExportRefusesTheGlossaryItselfAndSpecialFiles)
{
    test::makeGlossary(path("src.mdb"), std::vector<QString>{"a"});
    const Database database = Database::open(path("src.mdb"));
    // Kept to show that a refused export has not touched the glossary it reads from.
    const QByteArray before = TempFolder::read(path("src.mdb"));
    // Three targets that must be refused: the glossary being exported, another glossary, and a
    // folder.
    for (const QString& target : {path("src.mdb"), path("g.mdb"), folder.path()}) {
        const std::optional<DexilError> error = exportCsvFile(target, database);
        ASSERT_TRUE(error) << target.toStdString();
        EXPECT_TRUE(error->text().contains(target)) << error->text().toStdString();
    }
    EXPECT_EQ(TempFolder::read(path("src.mdb")), before);
    // The other glossary can still be opened and read, so it was not replaced by CSV text.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "0");
}

// LibreOffice's CSV export by default: Windows-1252, semicolons, no mark.
// The file is read in that encoding, not refused row by row.
TEST_F(CsvImportTest, ASpreadsheetFileInWindows1252ImportsWithItsAccents)
{
    // Bytes such as E9 before a semicolon are not valid UTF-8. 80, 93, 94 and 96 tell Windows-1252
    // from Latin-1, which has control characters there instead of the euro sign, the curly quotes
    // and the dash.
    const CsvImportResult result = import("ShortDesc;Note830;category\r\n"
                                          "Caf\xE9;\x93Strong\x94 coffee, \x80 2;Boissons\r\n"
                                          "Na\xEFve;Pa\xDF auf \x96 gut;\r\n");
    EXPECT_TRUE(result.complete()) << result.message().toStdString();
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || Note830 || '=' || ifnull(category, "
                  "'null'), '|') FROM (SELECT * FROM TPNote ORDER BY rowid)"),
              QString::fromUtf8("Café=“Strong” coffee, € 2=Boissons|Naïve=Paß auf – gut=null"));
}

// Dates as spreadsheets write them: ISO, the record form month/day/year
// with leading zeros or two year digits, and a time after the day.
TEST_F(CsvImportTest, DatesAreReadAsIsoThenMonthDayYear)
{
    // 3/5/1997 could be read either way round and must become March 5. The timed row mixes a time
    // without seconds, which gets :00, with a one-digit hour, which is padded to 09.
    const CsvImportResult result = import("ShortDesc,EntryDate,ExpireDate\n"
                                          "us,11/03/2026,11/03/26\n"
                                          "iso,2026-11-03,2026-11-03 14:30:00\n"
                                          "plain,3/5/1997,12/31/1999\n"
                                          "timed,11/03/2026 14:30,1/2/2027 9:05:07\n"
                                          "bad,13/01/2026,\n");
    // One bad date refuses its whole row, so "bad" is not stored without its EntryDate; the other
    // four are.
    EXPECT_EQ(result.stored, 4) << result.message().toStdString();
    EXPECT_EQ(result.problemLines(),
              QStringList({"Line 6: EntryDate is \"13/01/2026\", not a date (YYYY-MM-DD HH:MM:SS, "
                           "M/D/YYYY or the short date of the system)."}));
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '|' || EntryDate || '|' || ExpireDate, ';') "
                  "FROM (SELECT * FROM TPNote ORDER BY rowid)"),
              "us|2026-11-03 00:00:00|2026-11-03 00:00:00;"
              "iso|2026-11-03 00:00:00|2026-11-03 14:30:00;"
              "plain|1997-03-05 00:00:00|1999-12-31 00:00:00;"
              "timed|2026-11-03 14:30:00|2027-01-02 09:05:07");
}

// A file that says nothing of publishing has its records marked to be
// published, and the report says so; a PubFlag column's own values, an
// empty one included, are kept.
TEST_F(CsvImportTest, APubFlagColumnIsKeptAndNoneMarksTheRecordsToBePublished)
{
    // The last case has no PubFlag column either, but as no row was stored the message does not
    // speak of publishing.
    const struct {
        const char* name;
        QByteArray csv;
        const char* flags;
        const char* message;
    } cases[] = {
        {"NoPubFlagColumn", "ShortDesc,Note830\na,x\nb,y\n", "a=0|b=0",
         "Imported 2 records.\nThey are marked to be published."},
        {"PubFlagColumn", "ShortDesc,PubFlag\na,1\nb,0\nc,\n", "a=1|b=0|c=null",
         "Imported 3 records."},
        {"NoRowStored", "ShortDesc\n", "", "Imported 0 records."},
    };
    for (const auto& c : cases) {
        test::makeGlossary(path("flags.mdb"), std::vector<RawRecord>{});
        const CsvImportResult result = import(c.csv, "flags.mdb");
        EXPECT_EQ(result.message(), c.message) << c.name;
        // group_concat over no rows gives null, which the outer ifnull turns into the empty text
        // the last case expects.
        EXPECT_EQ(sql("SELECT ifnull(group_concat(ShortDesc || '=' || ifnull(PubFlag, 'null'), "
                      "'|'), '') FROM (SELECT * FROM TPNote ORDER BY rowid)",
                      "flags.mdb"),
                  c.flags)
            << c.name;
        // Each case makes flags.mdb anew, so the old file goes first; otherwise rows of one case
        // could show up in the next.
        QFile::remove(path("flags.mdb"));
    }
}

} // namespace
