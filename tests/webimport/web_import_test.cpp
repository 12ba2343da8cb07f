/*
 * These tests run importWebPage and previewWebPage on small HTML pages and check both the result
 * object and the rows that end up in the glossary file. The fixture makes a glossary with one
 * record, "kept", and opens a Database and its TPNote record set; import() feeds a page through
 * them under a fixed clock. The sql() and records() helpers then query the file by its path, so a
 * row counts as stored only once it can be read there.
 */
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"
#include "webimport/web_import.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::TempFolder;

namespace {

// Imports pages into a real glossary file and reads the rows back outside the store.
class WebImportTest : public ::testing::Test {
protected:
    // The file has to exist before it is opened, and the record set comes from the open database,
    // so the order matters. "kept" takes rowid 1, which records() relies on.
    WebImportTest()
    {
        test::makeGlossary(path, std::vector<QString>{"kept"});
        database = Database::open(path);
        noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    }

    // The page is saved as "page.html", a name that messages about the file repeat.
    WebImportResult import(const QByteArray& page, int days = 30)
    {
        return importWebPage(folder.write("page.html", page), database, noteSet, clock, days);
    }
    QString sql(const QString& query) const { return querySql(path, query); }
    // Gives the imported rows as "term=definition" joined by "|", leaving out the fixture's own
    // row 1. The inner SELECT sets the order before group_concat joins the rows. A row with a null
    // term or definition would vanish from the text, since || with null gives null and
    // group_concat skips nulls.
    QString records() const
    {
        return sql("SELECT group_concat(ShortDesc || '=' || Note830, '|') FROM (SELECT * FROM "
                   "TPNote WHERE rowid > 1 ORDER BY rowid)");
    }

    // Members are built in this order and destroyed in reverse: path needs folder, and the record
    // set and database go before the folder is removed.
    TempFolder folder;
    QString path = folder.file("g.mdb");
    test::FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30, 15))};
    Database database;
    RecordSet noteSet;
};

TEST_F(WebImportTest, StoresEachTermAsTheDefinitionListImportStoresIt)
{
    // Pear and Poire share one definition, and each becomes a record of its own, hence three
    // records from two definitions.
    const WebImportResult result =
        import("<!DOCTYPE html><title>T</title><dl><dt id=\"term-Apple\">Apple</dt>"
               "<dd><p>A fruit.</p><p>Red &amp; round.</p></dd><dt>Pear<dt>Poire<dd>Green</dl>",
               30);
    EXPECT_EQ(result.message(), "Imported 3 records.\nThey are marked to be published.");
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(records(), "Apple=A fruit.<br>Red & round.|Pear=Green|Poire=Green");
    // Row 2 is Apple, the first import. Thirty days from 22 December is 21 January of the next
    // year, with the time of day kept.
    EXPECT_EQ(sql("SELECT group_concat(NewFlag || ' ' || EntryDate || ' ' || ExpireDate, '|') "
                  "FROM TPNote WHERE rowid = 2"),
              "1 2026-12-22 10:30:15 2027-01-21 10:30:15");
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote WHERE Log IS NULL AND category IS NULL AND "
                  "subcategory IS NULL"),
              "4");
    // A page says nothing of publishing: its records are to be published,
    // and the record that was there keeps its flag.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || ifnull(PubFlag, 'null') || ':' || "
                  "typeof(PubFlag), '|') FROM (SELECT * FROM TPNote ORDER BY rowid)"),
              "kept=null:null|Apple=0:integer|Pear=0:integer|Poire=0:integer");
}

TEST_F(WebImportTest, CountsAndNamesEmptyLongAndPresentTerms)
{
    // One character over the limit of 50.
    const QByteArray longTerm(51, 'x');
    // Five entries: the long term and the blank one are refused, the other three stored. A term
    // already present is stored again and reported, and the second "new" counts as present because
    // of the first.
    const WebImportResult result = import("<dl><dt>kept<dd>again<dt>" + longTerm +
                                          "<dd>too long<dt> <dd>no term here<dt>new<dd>1<dt>new"
                                          "<dd>2</dl>");
    EXPECT_EQ(result.import.stored, 3);
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(records(), "kept=again|new=1|new=2");
    EXPECT_EQ(result.alreadyPresent, (std::vector<QString>{"kept", "new"}));
    EXPECT_EQ(result.message(),
              "Imported 3 records.\n"
              "They are marked to be published.\n"
              "Not imported, 2 records:\n\"" +
                  QString::fromLatin1(longTerm) +
                  "\": The short term \"xxxxxxxxxxxxxxxxxxxx...\" is longer than 50 characters.\n"
                  "\"\": the term is empty (the definition \"no term here\")\n"
                  "Already in the glossary, 2 more records were stored with these terms:\n"
                  "\"kept\"\n\"new\"");
}

TEST_F(WebImportTest, ImportsIntoAnEmptyGlossary)
{
    const QString empty = folder.file("empty.mdb");
    test::makeGlossary(empty);
    Database emptyDatabase = Database::open(empty);
    RecordSet emptySet = emptyDatabase.openRecordSet(QStringLiteral("TPNote"));
    const QString page = folder.write("page.html", "<dl><dt>a<dd>b</dl>");
    // The preview runs first on the same record set; had it stored anything, the import below
    // would report "a" as already in the glossary.
    EXPECT_EQ(previewWebPage(page, emptySet).message(), "Would import 1 records.");
    EXPECT_EQ(importWebPage(page, emptyDatabase, emptySet, clock, 30).message(),
              "Imported 1 records.\nThey are marked to be published.");
    EXPECT_EQ(querySql(empty, "SELECT ShortDesc || '=' || Note830 FROM TPNote"), "a=b");
}

TEST_F(WebImportTest, APageWithNoListOrNoFileStoresNothing)
{
    // A page without a list and a missing file both come back through fileError, not as an import
    // of 0 records.
    const WebImportResult none = import("<html><body><p>Just text.</p></body></html>");
    ASSERT_TRUE(none.import.fileError);
    EXPECT_EQ(none.message(),
              "The page \"page.html\" has no definition list (<dl>); nothing was imported.");
    const WebImportResult gone =
        importWebPage(folder.file("gone.html"), database, noteSet, clock, 30);
    ASSERT_TRUE(gone.import.fileError);
    EXPECT_TRUE(gone.message().startsWith("The file \"gone.html\" cannot be opened"))
        << gone.message().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

TEST_F(WebImportTest, ADryRunListsWhatWouldBeStoredAndWritesNothing)
{
    const QByteArray longTerm(51, 'x');
    const WebImportResult result = previewWebPage(
        folder.write("page.html", "<dl><dt>kept<dd>a<dt>" + longTerm + "<dd>b<dt>c<dd>d</dl>"),
        noteSet);
    EXPECT_TRUE(result.dryRun);
    EXPECT_EQ(result.wouldStore, (std::vector<PageEntry>{{"kept", "a"}, {"c", "d"}}));
    EXPECT_EQ(result.alreadyPresent, (std::vector<QString>{"kept"}));
    EXPECT_TRUE(result.message().startsWith("Would import 2 records.\nNot imported, 1 records:\n"))
        << result.message().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

// In windows-1252 the bytes E9, 93 and 94 are é and the two curly quotes. The literal is split
// after \x93 because the C of "Coffee" would otherwise be read as another hex digit.
TEST_F(WebImportTest, AWindows1252PageWithItsMetaCharset)
{
    import("<html><head><meta charset=\"windows-1252\"></head><body><dl><dt>Caf\xE9"
           "<dd>\x93"
           "Coffee\x94 &eacute;t&eacute;</dl>");
    EXPECT_EQ(records(), QString::fromUtf8("Café=“Coffee” été"));
}

// A glossary page as docutils writes it from reStructuredText.
TEST_F(WebImportTest, AGlossaryPageWrittenByDocutils)
{
    const QString rst2html = QStandardPaths::findExecutable(QStringLiteral("rst2html"));
    // A missing tool fails the test; it is not skipped.
    ASSERT_FALSE(rst2html.isEmpty()) << "rst2html (python3-docutils) is not installed";
    // The blank line inside Apple's indented text makes two paragraphs, which the import joins
    // with <br>.
    const QString source = folder.write("glossary.rst", "Glossary\n========\n\n"
                                                        "Apple\n    A *red* fruit.\n\n"
                                                        "    Eaten **raw**.\n\n"
                                                        "Café & bar\n    See `the site "
                                                        "<https://example.org/>`_.\n");
    const QString page = folder.file("glossary.html");
    QProcess process;
    process.start(rst2html, {source, page});
    // Also false when the program could not start, so the exit code is read only after a real
    // finish.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const WebImportResult result = importWebPage(page, database, noteSet, clock, 30);
    EXPECT_EQ(result.message(), "Imported 2 records.\nThey are marked to be published.");
    EXPECT_EQ(records(), QString::fromUtf8("Apple=A <em>red</em> fruit.<br>Eaten "
                                           "<strong>raw</strong>.|Café & bar=See <a "
                                           "href=\"https://example.org/\">the site</a>."));
}

// A glossary page as Sphinx writes it: every one of its terms is stored to
// be published, none left as never reviewed.
TEST_F(WebImportTest, ASphinxGlossaryIsStoredToBePublished)
{
    // The bytes C2 B6 are the ¶ of a heading link in UTF-8. Each term carries such a link, and its
    // sign must not become part of the stored term.
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Glossary</title>"
                      "</head><body><section id=\"glossary\"><h1>Glossary<a class=\"headerlink\" "
                      "href=\"#glossary\">\xC2\xB6</a></h1><dl class=\"simple glossary\">";
    QStringList expected;
    for (int i = 1; i <= 11; ++i) {
        const QByteArray term = "Term " + QByteArray::number(i);
        page += "<dt id=\"term-" + QByteArray::number(i) + "\">" + term +
                "<a class=\"headerlink\" href=\"#term-" + QByteArray::number(i) +
                "\" title=\"Link to this term\">\xC2\xB6</a></dt><dd><p>Meaning " +
                QByteArray::number(i) + ".</p></dd>";
        expected << QString::fromUtf8(term) + "=0";
    }
    page += "</dl></section></body></html>";
    const WebImportResult result = import(page);
    EXPECT_EQ(result.message(), "Imported 11 records.\nThey are marked to be published.");
    // ifnull makes a null flag show up as "null"; without it the row would silently drop out of
    // the joined text.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || ifnull(PubFlag, 'null'), '|') FROM "
                  "(SELECT * FROM TPNote WHERE rowid > 1 ORDER BY rowid)"),
              expected.join(u'|'));
}

} // namespace
