/*
 * Checks the writing of CSV: when a field is quoted, how fields are joined into a record, and how
 * CsvWriter replaces a file. The append functions add to the caller's byte array and exist for
 * QString and for UTF-8, which must give the same bytes. A CsvWriter goes through open,
 * writeRecord and then commit or cancel, and the target changes only at commit.
 */
#include "csv/csv_writer.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

struct QuotingCase {
    QString field;
    QByteArray written;
};

TEST(CsvWriter, QuotesOnlyTheFieldsThatNeedIt)
{
    // The semicolon is quoted although records are joined with commas: CsvReader does not count
    // quoted semicolons when it picks the separator, so such text cannot sway it. A lone quote
    // becomes four, the enclosing pair around the doubled one.
    const QuotingCase cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"with space", "with space"},
        {"a,b", "\"a,b\""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {QString::fromUtf8("caf\xC3\xA9"), "caf\xC3\xA9"},
    };
    for (const QuotingCase& c : cases) {
        QByteArray out;
        appendCsvField(out, c.field);
        EXPECT_EQ(out, c.written) << c.field.toStdString();
        // The export's path, from the stored UTF-8, writes the same bytes.
        QByteArray fromUtf8;
        appendCsvField(fromUtf8, QByteArrayView(c.field.toUtf8()));
        EXPECT_EQ(fromUtf8, c.written) << c.field.toStdString();
    }
}

TEST(CsvWriter, RecordsEndWithCrLf)
{
    QByteArray out;
    const QString fields[] = {"a", "b,c", ""};
    appendCsvRecord(out, fields);
    // The second call shows that a record is added after what the array already holds.
    appendCsvRecord(out, fields);
    EXPECT_EQ(out, "a,\"b,c\",\r\na,\"b,c\",\r\n");

    QByteArray fromUtf8;
    const std::string utf8Fields[] = {"a", "b,c", ""};
    appendCsvRecord(fromUtf8, utf8Fields);
    EXPECT_EQ(fromUtf8, "a,\"b,c\",\r\n");
}

TEST(CsvWriter, WritesBesideTheFileAndRefusesAFolderOrADatabase)
{
    test::TempFolder folder;
    const QString path = folder.write("out.csv", "old");
    CsvWriter writer(path);
    ASSERT_TRUE(writer.open());
    const QString fields[] = {"x"};
    ASSERT_TRUE(writer.writeRecord(fields));
    // The record is written but not committed, so the old content must still be there.
    EXPECT_EQ(test::TempFolder::read(path), "old");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(test::TempFolder::read(path), "x\r\n");

    CsvWriter cancelled(path);
    ASSERT_TRUE(cancelled.open());
    ASSERT_TRUE(cancelled.writeRecord(fields));
    cancelled.cancel();
    EXPECT_EQ(test::TempFolder::read(path), "x\r\n");

    CsvWriter folderTarget(folder.path());
    EXPECT_FALSE(folderTarget.open());
    EXPECT_FALSE(folderTarget.errorString().isEmpty());
    // The length of 16 keeps the NUL that ends the SQLite header, after its 15 characters; without
    // it the conversion would stop before the NUL.
    const QString database = folder.write("g.mdb", QByteArray("SQLite format 3\0", 16) + "rest");
    CsvWriter databaseTarget(database);
    EXPECT_FALSE(databaseTarget.open());
    // A refused open must leave the database byte for byte as it was.
    EXPECT_EQ(test::TempFolder::read(database), QByteArray("SQLite format 3\0", 16) + "rest");
}

} // namespace
