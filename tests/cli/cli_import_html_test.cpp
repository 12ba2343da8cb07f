/*
 * Runs import-html in this process on small HTML pages and checks the records stored, both outputs
 * and the exit code. The glossary starts with one record, "kept", so a page that brings the same
 * term again shows how duplicates are handled. Expiry dates follow from the settings file in the
 * scratch folder and the fixture's fixed clock, which makes the expected records exact.
 */
#include "cli_fixture.h"
#include "glossary_fixture.h"
#include "temp_folder.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::querySql;

namespace {

// The page packs several cases together. \xE9 is é in windows-1252 and would be broken if read as
// UTF-8, so the declared charset has to be used. The picture with its script must vanish from the
// note, the two paragraphs become one text joined by <br>, and the unclosed terms "kept" and
// "Café" share the definition "again".
const QByteArray Page = "<!DOCTYPE html><html><head><meta charset=windows-1252></head><body>"
                        "<dl><dt id=\"term-Apple\">Apple</dt><dd><p>A fruit.</p><img src=x "
                        "onerror=alert(1)><p>Red &amp; <b>round</b>.</p></dd>"
                        "<dt>kept<dt>Caf\xE9<dd>again</dl></body></html>";

// dexil-cli import-html, run in a scratch folder with its own settings file.
class CliImportHtmlTest : public test::CliFixture {
protected:
    CliImportHtmlTest()
    {
        // With the fixture's clock at 22 Dec 2026 10:30, ten days give the expiry 2027-01-01
        // 10:30:00 that the tests expect.
        folder.write("dexil.ini", "[Preferences]\nDefExpDays=10\n");
        test::makeGlossary(folder.file("g.mdb"), std::vector<QString>{"kept"});
    }

    QString sql(const QString& query) const { return querySql(folder.file("g.mdb"), query); }
    QString records() const
    {
        // The condition on rowid leaves out the record the constructor stored. A NULL in one of
        // the joined fields would make that record's whole text NULL, and group_concat would skip
        // it, so a missing value shows up as a missing record.
        return sql("SELECT group_concat(ShortDesc || '=' || Note830 || ' ' || NewFlag || ' ' || "
                   "ExpireDate, '|') FROM TPNote WHERE rowid > 1");
    }
};

TEST_F(CliImportHtmlTest, StoresEveryTermAndNamesTheOnesAlreadyPresent)
{
    folder.write("page.html", Page);
    EXPECT_EQ(run({"import-html", "--db", "g.mdb", "--in", "page.html"}), ExitSuccess);
    EXPECT_EQ(out, "Imported 3 records.\nThey are marked to be published.\n");
    // A term already present is no failure: the second "kept" is stored as a record of its own and
    // named on the error output, while the exit code stays a success.
    EXPECT_EQ(err, "dexil-cli: Already in the glossary, 1 more records were stored with these "
                   "terms:\ndexil-cli: \"kept\"\n");
    EXPECT_EQ(records(), QString::fromUtf8("Apple=A fruit.<br>Red & <b>round</b>. 1 2027-01-01 "
                                           "10:30:00|kept=again 1 2027-01-01 10:30:00|Café=again "
                                           "1 2027-01-01 10:30:00"));
}

TEST_F(CliImportHtmlTest, ADryRunListsTheRecordsAndStoresNothing)
{
    folder.write("page.html", Page);
    EXPECT_EQ(run({"import-html", "--db", "g.mdb", "--in", "page.html", "--dry-run"}), ExitSuccess);
    // A dry run prints a line for each record, term and note parted by a tab, and the count below
    // still finds just the constructor's record.
    EXPECT_EQ(out, QString::fromUtf8("Apple\tA fruit.<br>Red & <b>round</b>.\nkept\tagain\n"
                                     "Café\tagain\nWould import 3 records.\n"));
    EXPECT_TRUE(err.contains("1 more records would be stored")) << err.toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(CliImportHtmlTest, APageWithNoListIsAFailureThatStoresNothing)
{
    folder.write("page.html", "<html><body><p>Nothing to import.</p></body></html>");
    EXPECT_EQ(run({"import-html", "--db", "g.mdb", "--in", "page.html"}), ExitFailure);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "dexil-cli: The page \"page.html\" has no definition list (<dl>); nothing "
                   "was imported.\n");
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(CliImportHtmlTest, ReadsThePageFromTheStandardInput)
{
    // write() hands back the path of the file it wrote, which is opened here to play the part of
    // standard input.
    const int fd =
        ::open(QFile::encodeName(folder.write("in.html", Page)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(run({"import-html", "--db", "g.mdb", "--in", "-"}, {fd, STDOUT_FILENO}), ExitSuccess)
        << err.toStdString();
    ::close(fd);
    EXPECT_EQ(out, "Imported 3 records.\nThey are marked to be published.\n");
    // Three records from the page and the one stored before.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "4");
}

TEST_F(CliImportHtmlTest, SkippedTermsFailTheRunAndUsageErrorsAreOneLine)
{
    // A term of 51 characters and an empty term are refused, while "ok" is stored although it has
    // no definition. One record goes in, but the two skipped ones make the exit code a failure.
    folder.write("page.html", "<dl><dt>" + QByteArray(51, 'x') + "<dd>long<dt><dd>none<dt>ok</dl>");
    EXPECT_EQ(run({"import-html", "--db", "g.mdb", "--in", "page.html"}), ExitFailure);
    EXPECT_EQ(out, "Imported 1 records.\nThey are marked to be published.\n");
    EXPECT_TRUE(err.startsWith("dexil-cli: Not imported, 2 records:\n")) << err.toStdString();
    EXPECT_EQ(run({"import-html", "--db", "g.mdb"}), ExitUsage);
    EXPECT_EQ(err, "dexil-cli: import-html needs --db FILE and --in FILE\nTry 'dexil-cli "
                   "--help'.\n");
    EXPECT_EQ(run({"import-html", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli import-html --db FILE --in FILE [--dry-run]\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("--dry-run")) << out.toStdString();
    EXPECT_EQ(run({"--help"}), ExitSuccess);
    EXPECT_TRUE(out.contains("  import-html --db FILE --in FILE [--dry-run]\n"))
        << out.toStdString();
}

} // namespace
