/*
 * Checks the designed page byte for byte, both through publishPage, which writes a file and
 * returns a failure as a value, and through PageWriter, which feeds lines to a LineSink and lets
 * exceptions pass. A fixture builds a small glossary on disk, fixes locale and clock, and
 * publishes to one output file that the tests read back. The sorting tests build glossaries of
 * their own and vary the order and chunk size in which the window's record set is read. Where
 * sorting and counting must agree, the modern style is run as well.
 */
#include "glossary_fixture.h"
#include "publish/page_entries.h"
#include "publish/page_file.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// The text of a failed run, empty when the page was written.
QString failureText(const std::optional<DexilError>& failure)
{
    return failure ? failure->text() : QString();
}

// Ends each line with CR LF, the last one included, so pieces made with it can simply be added up
// to a whole page.
QByteArray page(std::initializer_list<const char*> lines)
{
    QByteArray bytes;
    for (const char* line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// This is what the fixture's options and context give: the title, the hex values of lightgray and
// black, and the date text of the context. The lines that hold a single blank belong to the page
// and are compared too.
const QByteArray Header = page({
    "<html>",
    "<head>",
    "<meta charset=\"utf-8\">",
    "<title> My Glossary </title>",
    "</head>",
    " ",
    "<body bgcolor='#d3d3d3' text='#000000'>",
    "<h3 align=center>My Glossary </h3>",
    " ",
    "<p>Last update: 12/22/26",
    " ",
});

const QByteArray Footer =
    page({" ", "<hr>", "This file created by Dexil v1.1", "</body>", "</html>"});

// Of the ten records five are published at 22 December 2026, 10:30. "today" has an end date
// without a time, which means midnight and is already past, while an end on the 23rd still lies
// ahead. "nodate" and "nullflag" show that a missing end date or a missing flag keeps a record off
// the page.
class PageWriterTest : public ::testing::Test {
protected:
    PageWriterTest()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        test::makeGlossary(
            path,
            std::vector<RawRecord>{
                {"apple", "A round fruit.", {}, "Fruit", "", 0, 1, "2026-01-05", "2027-01-05"},
                {"St. John's, \"the\" place",
                 "Say \"hi\" <b>&amp;</b>\nnext line",
                 {},
                 "Places",
                 "Towns",
                 0,
                 0,
                 "2025-06-30 12:00:00",
                 "2026-12-23"},
                {"dont", "hidden", {}, "Fruit", "", 1, 0, "2026-01-05", "2027-01-05"},
                {"expired", "old", {}, "Fruit", "", 0, 0, "2026-01-05", "2026-12-21 23:59:59"},
                {"today", "ends today", {}, "Fruit", "", 0, 0, "2026-01-05", "2026-12-22"},
                {"nullflag", "x", {}, "Fruit", "", {}, 0, "2026-01-05", "2027-01-05"},
                {"nodate", "x", {}, "Fruit", "", 0, 0, "2026-01-05", {}},
                {"Crème brûlée", "Burnt cream.", {}, "fruit", "", 0, {}, {}, "2027-02-01"},
                {"banana",
                 "Long and yellow.",
                 {},
                 "Fruit",
                 "Yellow",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
                {"zero", "No category.", {}, {}, {}, 0, 0, "2026-12-01", "2027-01-05"},
            });
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
        context.recCount = set.recordCount();
    }
    ~PageWriterTest() override { QLocale::setDefault(QLocale::system()); }

    QByteArray publish(const PageOptions& options)
    {
        const QString error = failureText(publishPage(out, db, set, options, context));
        EXPECT_EQ(error, QString());
        return test::TempFolder::read(out);
    }

    // The folder has to stay the first member: path and out are computed from it during
    // construction, and the constructor's body then needs path to build the glossary.
    test::TempFolder folder;
    QString path = folder.file("gloss.mdb");
    QString out = folder.file("gloss.htm");
    Database db;
    RecordSet set;
    PageContext context{1, "Dexil v1.1", "12/22/26", 0,
                        QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    PageOptions byTerm{"My Glossary", "lightgray", "black", false};
};

// By term the page is sorted by term, letter case ignored, whatever order
// the glossary holds the records in.
TEST_F(PageWriterTest, APageByTermListsAndShowsThePublishedRecordsSortedByTerm)
{
    // The expected bytes also fix the finer points. The last contents line has no bar after it;
    // anchors replace each blank, stop, comma and quote with an underscore; double quotes in a
    // definition turn into single ones; a line feed inside a definition stays a bare LF; and a
    // record without an entry date still gets its date line, left empty.
    const QByteArray expected =
        Header +
        page({
            "<h4>Table of Contents</h4>",
            "<p>",
            "<a href=\"#apple\">apple</a> | ",
            "<a href=\"#banana\">banana</a> | ",
            "<a href=\"#Crème_brûlée\">Crème brûlée</a> | ",
            "<a href=\"#St__John_s___the__place\">St. John\"s, \"the\" place</a> | ",
            "<a href=\"#zero\">zero</a>",
            "<p>",
            "<hr>",
            "<dl>",
            "<dt><a name=\"apple\"></a><b>apple</b><img src='new.gif'>",
            " ",
            "<dd>A round fruit.",
            " ",
            "<br>Date: 1/5/26",
            " ",
            "<dt><a name=\"banana\"></a><b>banana</b>",
            " ",
            "<dd>Long and yellow.",
            " ",
            "<br>Date: 12/1/26",
            " ",
            "<dt><a name=\"Crème_brûlée\"></a><b>Crème brûlée</b>",
            " ",
            "<dd>Burnt cream.",
            " ",
            "<br>Date: ",
            " ",
            "<dt><a name=\"St__John_s___the__place\"></a><b>St. John's, \"the\" place</b>",
            " ",
            "<dd>Say 'hi' <b>&amp;</b>\nnext line",
            " ",
            "<br>Date: 6/30/25",
            " ",
            "<dt><a name=\"zero\"></a><b>zero</b>",
            " ",
            "<dd>No category.",
            " ",
            "<br>Date: 12/1/26",
            " ",
            "</dl>",
        }) +
        Footer;
    const QByteArray written = publish(byTerm);
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(written.contains('\0'));
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
}

TEST_F(PageWriterTest, APageByCategoryGroupsTheEntriesUnderHeadings)
{
    // With boldTerms at 2 the terms lose the b tags that the fixture's context gives them. The
    // contents keep the order in which the set is read, here the stored one, while the entries
    // follow category, subcategory and term. "zero" has neither category nor subcategory, so it
    // comes first and without a heading; "fruit" falls under the heading Fruit.
    context.boldTerms = 2;
    const QByteArray expected =
        page({
            "<html>",
            "<head>",
            "<meta charset=\"utf-8\">",
            "<title>  </title>",
            "</head>",
            " ",
            "<body bgcolor='#d3d3d3' text='#d3d3d3'>",
            "<h3 align=center> </h3>",
            " ",
            "<p>Last update: 12/22/26",
            " ",
            "<h4>Table of Contents</h4>",
            "<p>",
            "<a href=\"#apple\">apple</a> | ",
            "<a href=\"#St__John_s___the__place\">St. John\"s, \"the\" place</a> | ",
            "<a href=\"#Crème_brûlée\">Crème brûlée</a> | ",
            "<a href=\"#banana\">banana</a> | ",
            "<a href=\"#zero\">zero</a>",
            "<p>",
            "<hr>",
            "<dl>",
            "<dt><a name=\"zero\"></a>zero",
            " ",
            "<dd>No category.",
            " ",
            "<br>Date: 12/1/26",
            " ",
            " ",
            "<h3>Category: Fruit </h3>",
            " ",
            "<dt><a name=\"apple\"></a>apple<img src='new.gif'>",
            " ",
            "<dd>A round fruit.",
            " ",
            "<br>Date: 1/5/26",
            " ",
            "<dt><a name=\"Crème_brûlée\"></a>Crème brûlée",
            " ",
            "<dd>Burnt cream.",
            " ",
            "<br>Date: ",
            " ",
            " ",
            "<h3>Category: Fruit Yellow</h3>",
            " ",
            "<dt><a name=\"banana\"></a>banana",
            " ",
            "<dd>Long and yellow.",
            " ",
            "<br>Date: 12/1/26",
            " ",
            " ",
            "<h3>Category: Places Towns</h3>",
            " ",
            "<dt><a name=\"St__John_s___the__place\"></a>St. John's, \"the\" place",
            " ",
            "<dd>Say 'hi' <b>&amp;</b>\nnext line",
            " ",
            "<br>Date: 6/30/25",
            " ",
            "</dl>",
        }) +
        Footer;
    // Neither colour is found: "purple haze" is no known name and "Blue" differs in letter case,
    // so both become #d3d3d3. The empty title leaves just the two blanks that surround it.
    EXPECT_EQ(publish({"", "purple haze", "Blue", true}), expected);

    // The set left behind is in term order, on its first record.
    EXPECT_EQ(set.order().text(), "ShortDesc, Note830");
    EXPECT_EQ(set.text(u"ShortDesc"), "apple");
}

TEST_F(PageWriterTest, PublishingAgainReplacesTheWholePage)
{
    // The old file is far longer than a page, so a writer that wrote over its start without
    // cutting it short would leave x's behind the closing tag.
    folder.write("gloss.htm", QByteArray(100000, 'x'));
    const QByteArray first = publish(byTerm);
    const QByteArray second = publish(byTerm);
    // Both runs use the same set, so equal pages also show that the first run left it fit for
    // another walk.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second.endsWith("</html>\r\n"));
}

TEST_F(PageWriterTest, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysWhy)
{
    const QString missing = folder.file("no such folder/gloss.htm");
    const QString error = failureText(publishPage(missing, db, set, byTerm, context));
    EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // Reading the records fails midway (the glossary was closed): the old
    // page stays as it was.
    folder.write("gloss.htm", "old page");
    // Closing the database makes the reads fail although the set object still exists. Whatever was
    // written by then must not have reached the output file.
    db.close();
    const QString closed = failureText(publishPage(out, db, set, byTerm, context));
    EXPECT_EQ(closed, "No glossary database is open.");
    EXPECT_EQ(test::TempFolder::read(out), "old page");
    // The two files are gloss.mdb and gloss.htm; a third would be a leftover of one of the failed
    // runs.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";
}

// Accepts a few lines, then fails like a full disk.
class FailingSink final : public LineSink {
public:
    explicit FailingSink(int accepted) : accepted_(accepted) {}
    void writeLine(QStringView) override
    {
        // Counts before it refuses, so lines includes the call that threw: with 12 accepted, the
        // 13th throws and leaves lines at 13.
        if (++lines > accepted_)
            throw DexilError(ErrorNumber::DiskFull, "disk full", "test");
    }
    int lines = 0;

private:
    int accepted_;
};

TEST_F(PageWriterTest, AFailedWriteStopsTheRunAtOnce)
{
    FailingSink sink(12);
    // The writer is driven directly, so the sink's exception reaches the test; publishPage would
    // hand it back as a value.
    PageWriter writer(db, set, byTerm, context, sink);
    EXPECT_THROW(writer.writePage(), DexilError);
    EXPECT_EQ(sink.lines, 13);
}

TEST_F(PageWriterTest, AnEmptyGlossaryGivesAPageWithoutEntries)
{
    test::makeGlossary(folder.file("empty.mdb"), std::vector<QString>{});
    Database empty = Database::open(folder.file("empty.mdb"));
    RecordSet none = empty.openRecordSet("TPNote");
    context.recCount = 0;
    // With no records there is nothing to put under headings, so both orders give the same page.
    // The contents heading and the definition list are written all the same, with nothing in them.
    for (bool byCategory : {false, true}) {
        PageOptions options = byTerm;
        options.byCategory = byCategory;
        EXPECT_FALSE(publishPage(out, empty, none, options, context));
        EXPECT_EQ(test::TempFolder::read(out),
                  Header +
                      page({"<h4>Table of Contents</h4>", "<p>", "<p>", "<hr>", "<dl>", "</dl>"}) +
                      Footer);
    }
}

TEST_F(PageWriterTest, ANullAndAnEmptyCategoryShareOneHeading)
{
    // Another tool left NULL where the program writes empty text.
    const auto row = [](const char* term, QVariant category, QVariant subcategory) {
        return RawRecord{term, "x", {},           std::move(category), std::move(subcategory),
                         0,    0,   "2026-01-05", "2027-01-05"};
    };
    // t1 and t3 share the subcategory a under a null and an empty category, and f1 to f3 mix null
    // with empty subcategories. If null sorted ahead of empty text, t2 would come between t1 and
    // t3 and split the heading for a in two, and f1 would land behind f2 and f3.
    test::makeGlossary(folder.file("empty.mdb"), std::vector<RawRecord>{
                                                     row("t1", {}, "a"),
                                                     row("t2", {}, "b"),
                                                     row("t3", "", "a"),
                                                     row("f3", "Fruit", {}),
                                                     row("f1", "Fruit", ""),
                                                     row("f2", "Fruit", {}),
                                                 });
    Database empties = Database::open(folder.file("empty.mdb"));
    RecordSet rows = empties.openRecordSet("TPNote");
    context.recCount = rows.recordCount();
    PageOptions options = byTerm;
    options.byCategory = true;
    ASSERT_FALSE(publishPage(out, empties, rows, options, context));

    QStringList headingsAndTerms;
    for (const QByteArray& line : test::TempFolder::read(out).split('\n')) {
        if (line.startsWith("<h3>Category:") || line.startsWith("<dt>"))
            headingsAndTerms << QString::fromUtf8(line.chopped(1));
    }
    // An empty category still leaves its blank, hence the two blanks before a and b; an empty
    // subcategory leaves the one after Fruit.
    EXPECT_EQ(headingsAndTerms, (QStringList{
                                    "<h3>Category:  a</h3>",
                                    "<dt><a name=\"t1\"></a><b>t1</b>",
                                    "<dt><a name=\"t3\"></a><b>t3</b>",
                                    "<h3>Category:  b</h3>",
                                    "<dt><a name=\"t2\"></a><b>t2</b>",
                                    "<h3>Category: Fruit </h3>",
                                    "<dt><a name=\"f1\"></a><b>f1</b>",
                                    "<dt><a name=\"f2\"></a><b>f2</b>",
                                    "<dt><a name=\"f3\"></a><b>f3</b>",
                                }));
}

// The entries by category come as a set sorted by category lists the
// published records, whatever order the main window's set reads them in;
// the contents list as many records of that set as the window counts.
TEST_F(PageWriterTest, EntriesByCategoryFollowTheSortedStoreFromAnyReadingOrder)
{
    // The categories cover what sorting has to cope with: two letter cases of A, null beside empty
    // text, and a number among the texts.
    const QVariant categories[] = {QString("b"), QString("A"), QVariant(),
                                   QString("a"), QString(""),  QVariant(qint64(7))};
    std::vector<RawRecord> rows;
    for (int i = 0; i < 30; ++i) {
        // Rows 3 and 25 both become "term 10" (21 % 11 and 175 % 11), under "a" and "A", so ties
        // between categories that differ only in letter case occur. The flag hides rows 4, 13 and
        // 22 and the end date rows 5 and 18, which leaves 25 of the 30 published.
        RawRecord row{QString("term %1").arg((i * 7) % 11), // equal terms in one category
                      QString("note %1").arg(i),
                      {},
                      categories[i % 6],
                      i % 4 == 0 ? QVariant() : QVariant(QString("x")),
                      i % 9 == 4 ? 1 : 0,
                      0,
                      "2026-01-05",
                      i % 13 == 5 ? "2020-01-01" : "2027-01-05"};
        rows.push_back(row);
    }
    test::makeGlossary(folder.file("mixed.mdb"), rows);
    Database mixed = Database::open(folder.file("mixed.mdb"));
    // Works out an expected list by walking a sorted set and asking isPublished about each record.
    // The limit counts the records walked, hidden ones too, as the window's count does for the
    // contents.
    const auto publishedNotes = [&](const char16_t* order, qint64 limit) {
        RecordSet s = mixed.openRecordSet("TPNote", SortOrder::parse(order));
        QStringList notes;
        for (s.moveFirst(); !s.atEnd() && limit-- > 0; s.moveNext()) {
            if (isPublished(s, context.now))
                notes << s.text(u"ShortDesc") + "|" + s.text(u"Note830");
        }
        return notes;
    };
    const QStringList expectedEntries = publishedNotes(u"Category, Subcategory, ShortDesc", 99);
    const QStringList expectedContents = publishedNotes(u"ShortDesc, Note830", 25);
    // Makes sure that the limit of 25 really cuts something off; with equal lengths the difference
    // between contents and entries would go untested.
    ASSERT_GT(expectedEntries.size(), expectedContents.size());

    // 0 leaves the set's own chunk size alone; with 4, the walk over 30 records ends on a short
    // chunk.
    for (qint64 chunk : {0, 4}) {
        RecordSet windowSet =
            mixed.openRecordSet("TPNote", SortOrder::parse(u"ShortDesc, Note830"));
        if (chunk > 0)
            windowSet.setWalkChunk(chunk);
        context.recCount = 25;
        PageOptions options = byTerm;
        options.byCategory = true;
        ASSERT_FALSE(publishPage(out, mixed, windowSet, options, context));
        QStringList contents;
        QStringList entries;
        QString term;
        for (const QByteArray& line : test::TempFolder::read(out).split('\n')) {
            const QString text = QString::fromUtf8(line.chopped(1));
            if (text.startsWith("<a href=")) {
                // Takes the text between the first closing angle bracket and the next opening one,
                // which is the term as the link shows it.
                contents << text.section('>', 1, 1).section('<', 0, 0);
            } else if (text.startsWith("<dt>")) {
                term = text.section("<b>", 1).section("</b>", 0, 0);
            } else if (text.startsWith("<dd>")) {
                // A definition belongs to the last dt line seen, so the term is carried over
                // between lines; mid(4) drops the dd tag.
                entries << term + "|" + text.mid(4);
            }
        }
        QStringList expectedTerms;
        for (const QString& entry : expectedContents)
            expectedTerms << entry.section('|', 0, 0);
        EXPECT_EQ(contents, expectedTerms) << "chunk " << chunk;
        EXPECT_EQ(entries, expectedEntries) << "chunk " << chunk;
    }
}

// A page by term, in either style, lists its contents and its entries by
// term, letter case ignored and equal terms in the glossary's own order,
// whatever order the main window's set reads them in; the window's set
// keeps its order and its record.
TEST_F(PageWriterTest, APageByTermIsSortedByTermEqualTermsInTheirStoredOrder)
{
    const auto row = [](const char* term, const char* note) {
        return RawRecord{
            QString::fromUtf8(term), note, {}, "c", "", 0, 0, "2026-01-05", "2027-01-05"};
    };
    // The two pears are stored with "p-z first" ahead of "p-a second". Sorting by term and
    // definition would swap them, so this pair shows that ties keep the stored order. "eclair"
    // goes before its accented form although it is stored later, so an accent does count as a
    // difference.
    test::makeGlossary(folder.file("order.mdb"), std::vector<RawRecord>{
                                                     row("pear", "p-z first"),
                                                     row("Apple", "a first"),
                                                     row("apple", "a second"),
                                                     row("\u00c9clair", "e accented"),
                                                     row("banana", "b"),
                                                     row("pear", "p-a second"),
                                                     row("APPLE", "a third"),
                                                     row("eclair", "e plain"),
                                                 });
    Database unsorted = Database::open(folder.file("order.mdb"));
    const QStringList sortedNotes = {"a first", "a second",   "a third",   "b",
                                     "e plain", "e accented", "p-z first", "p-a second"};
    const QStringList sortedTerms = {"Apple",  "apple",  "APPLE",
                                     "banana", "eclair", QString::fromUtf8("\u00c9clair"),
                                     "pear",   "pear"};
    const struct {
        const char* name;
        PageStyle style;
        const char16_t* windowOrder;
        QString contents; // a contents line's term
        QString note;     // an entry's definition
    } cases[] = {
        {"designed, natural window", PageStyle::Designed, u"", "^<a href=\"#[^\"]*\">(.*)</a>",
         "^<dd>(.*)$"},
        {"designed, window by term and note", PageStyle::Designed, u"ShortDesc, Note830",
         "^<a href=\"#[^\"]*\">(.*)</a>", "^<dd>(.*)$"},
        {"modern, natural window", PageStyle::Modern, u"", "<span class=\"term\">(.*?)</span>",
         "^<dd>(.*)</dd>$"},
        {"modern, window by term and note", PageStyle::Modern, u"ShortDesc, Note830",
         "<span class=\"term\">(.*?)</span>", "^<dd>(.*)</dd>$"},
    };
    for (const auto& c : cases) {
        RecordSet window = unsorted.openRecordSet("TPNote", SortOrder::parse(c.windowOrder));
        // Moves off the first record, so that a set put back to its start by publishing would be
        // noticed.
        window.moveNext();
        window.moveNext();
        const QString shownNote = window.text(u"Note830");
        context.recCount = window.recordCount();
        ASSERT_FALSE(publishPage(out, unsorted, window, byTerm, context, nullptr, c.style))
            << c.name;
        QStringList terms;
        QStringList notes;
        for (const QByteArray& line : test::TempFolder::read(out).split('\n')) {
            // The CR has to go before matching, or the pattern for the designed page would capture
            // it along with the definition.
            const QString text = QString::fromUtf8(line).remove(u'\r');
            // For the designed style this matches a contents line; for the modern style it matches
            // the term's own span, so there terms and definitions come from the same entries.
            const QRegularExpressionMatch term = QRegularExpression(c.contents).match(text);
            if (term.hasMatch())
                terms << term.captured(1);
            const QRegularExpressionMatch note = QRegularExpression(c.note).match(text);
            if (note.hasMatch())
                notes << note.captured(1);
        }
        EXPECT_EQ(terms, sortedTerms) << c.name;
        EXPECT_EQ(notes, sortedNotes) << c.name;
        EXPECT_EQ(window.order().text(), QString::fromUtf16(c.windowOrder)) << c.name;
        EXPECT_EQ(window.text(u"Note830"), shownNote) << c.name;
    }
}

// A glossary that holds its records in term order is read once in that
// order; one whose last term alone is out of order is read again in term
// order, and the page and its tally hold each record once.
TEST_F(PageWriterTest, APageByTermHoldsEachRecordOnceWhereverTheFirstTermOutOfOrderIs)
{
    const auto row = [](const QString& term, const QString& note) {
        return RawRecord{term, note, {}, "c", "", 0, 0, "2026-01-05", "2027-01-05"};
    };
    std::vector<RawRecord> inOrder;
    QStringList notesInOrder;
    for (int i = 0; i < 40; ++i) {
        // Equal terms in two letter cases, in natural order.
        const QString term =
            QString("%1term %2").arg(i % 2 ? "T" : "t").arg(i / 2, 2, 10, QChar('0'));
        // Row 0 is "tterm 00", row 1 "Tterm 00" and row 39 "Tterm 19". Padding to two digits makes
        // the order of the texts that of the numbers; without it 10 would come before 2.
        inOrder.push_back(row(term, QString("note %1").arg(i)));
        notesInOrder << QString("note %1").arg(i);
    }
    std::vector<RawRecord> lastOutOfOrder = inOrder;
    // The term that breaks the order is the very last one, so 40 records have passed as sorted
    // before it turns up, and none of them may appear twice.
    lastOutOfOrder.push_back(row("a first term", "note last"));
    const struct {
        const char* name;
        const std::vector<RawRecord>* rows;
        QStringList notes;
    } cases[] = {
        {"in term order", &inOrder, notesInOrder},
        {"the last out of order", &lastOutOfOrder, QStringList{"note last"} + notesInOrder},
    };
    for (const auto& c : cases) {
        for (const PageStyle style : {PageStyle::Designed, PageStyle::Modern}) {
            const QString file = folder.file(QString("rows %1.mdb").arg(c.rows->size()));
            // The file name carries the number of rows, 40 or 41, so the second style reuses the
            // glossary built for the first.
            if (!QFile::exists(file))
                test::makeGlossary(file, *c.rows);
            Database rows = Database::open(file);
            RecordSet window = rows.openRecordSet("TPNote");
            context.recCount = window.recordCount();
            PublishReport report;
            ASSERT_FALSE(publishPage(out, rows, window, byTerm, context, &report, style));
            const QString page = QString::fromUtf8(test::TempFolder::read(out));
            QStringList notes;
            // A definition ends at an angle bracket on the modern page and at the CR on the
            // designed one, so one pattern serves both.
            const QRegularExpression note("<dd>(note [^<\r]*)");
            for (auto it = note.globalMatch(page); it.hasNext();)
                notes << it.next().captured(1);
            EXPECT_EQ(notes, c.notes) << c.name << (style == PageStyle::Modern ? " modern" : "");
            EXPECT_EQ(report.published, qint64(c.notes.size())) << c.name;
            EXPECT_EQ(report.recordCount(), qint64(c.notes.size())) << c.name;
            if (style == PageStyle::Designed) {
                EXPECT_EQ(page.count("<a href="), c.notes.size()) << c.name;
                EXPECT_EQ(page.count(" | \r\n"), c.notes.size() - 1) << c.name;
            } else {
                QStringList ids;
                const QRegularExpression id("<dt id=\"([^\"]*)\"");
                for (auto it = id.globalMatch(page); it.hasNext();)
                    ids << it.next().captured(1);
                const qsizetype all = ids.size();
                ids.removeDuplicates();
                EXPECT_EQ(ids.size(), all) << c.name;
                EXPECT_EQ(all, c.notes.size()) << c.name;
            }
        }
    }
}

// A sink that keeps lines is given the page line by line, as the file has it.
class LineRecorder final : public LineSink {
public:
    void writeLine(QStringView line) override
    {
        // Adds the line end that a sink is not given, so that the bytes can be compared with the
        // file's.
        bytes += line.toUtf8() + "\r\n";
        ++lines;
    }
    QByteArray bytes;
    int lines = 0;
};

TEST_F(PageWriterTest, ASinkOfLinesGetsThePageAsTheFileHasIt)
{
    for (bool byCategory : {false, true}) {
        PageOptions options = byTerm;
        options.byCategory = byCategory;
        const QByteArray file = publish(options);
        // Opens a new set in stored order. The run by category leaves the fixture's set sorted by
        // term, and reading from that one would change the order of the contents.
        RecordSet again = db.openRecordSet(QStringLiteral("TPNote"));
        LineRecorder recorder;
        PageWriter writer(db, again, options, context, recorder);
        writer.writePage();
        EXPECT_EQ(recorder.bytes, file) << byCategory;
        // The definition that holds a bare LF reaches the sink as one line, so pairs of CR LF are
        // counted and not line feeds.
        EXPECT_EQ(recorder.lines, file.count("\r\n")) << byCategory;
    }
}

// Found by fuzzing: a NUL stored in a text (by another program) reached the
// page. A stored text ends at its first NUL, as the store's own texts do, and
// a NUL from anywhere else is left out of the line.
TEST_F(PageWriterTest, StoredZeroCharactersNeverReachThePage)
{
    // Built from a QChar, since a plain literal would end at its NUL and give an empty string.
    const QString nul(QChar(u'\0'));
    test::makeGlossary(folder.file("nul.mdb"), std::vector<RawRecord>{{"nul" + nul + "term",
                                                                       "a" + nul + "b",
                                                                       {},
                                                                       "Cat" + nul,
                                                                       "",
                                                                       0,
                                                                       0,
                                                                       "2026-01-05",
                                                                       "2027-01-05"}});
    Database withNul = Database::open(folder.file("nul.mdb"));
    RecordSet records = withNul.openRecordSet("TPNote");
    context.recCount = 1;
    PageOptions options = byTerm;
    // The title comes from the options and not from the store, so it covers the other case: a NUL
    // left out as the line is written.
    options.title = "T" + nul;
    options.byCategory = true;
    ASSERT_FALSE(publishPage(out, withNul, records, options, context));
    const QByteArray written = test::TempFolder::read(out);
    EXPECT_FALSE(written.contains('\0'));
    EXPECT_TRUE(written.contains("<title> T </title>\r\n"));
    EXPECT_TRUE(written.contains("<a href=\"#nul\">nul</a>\r\n"));
    EXPECT_TRUE(written.contains("<h3>Category: Cat </h3>\r\n"));
    EXPECT_TRUE(written.contains("<dd>a\r\n"));
}

TEST(ConvertAnchor, ReplacesStopsCommasBlanksAndQuotesOneForOneFromItsStart)
{
    struct Case {
        const char* name;
        std::string text;
        size_t from;
        std::string anchor;
    };
    // Each character is replaced by one underscore, so the length stays: two blanks at either end
    // give two underscores each. In "a.b c.d" with start 3, the stop at position 1 survives while
    // the blank and the second stop change. The UTF-8 literals are split because the c of "code"
    // would be read as a hex digit.
    const Case cases[] = {
        {"all five", "a.b,c d", 0, "a_b_c_d"},
        {"blanks around", "  two  ", 0, "__two__"},
        {"quotes", "He's \"it\"", 0, "He_s__it_"},
        {"letter case kept", "Case.Kept", 0, "Case_Kept"},
        {"UTF-8 untouched",
         "\xc3\x9cn\xc3\xaf"
         "code",
         0,
         "\xc3\x9cn\xc3\xaf"
         "code"},
        {"only from its start", "a.b c.d", 3, "a.b_c_d"},
    };
    // Each case is copied, because convertAnchor changes its string in place and the table is
    // const.
    for (Case c : cases) {
        convertAnchor(c.text, c.from);
        EXPECT_EQ(c.text, c.anchor) << c.name;
    }
}

// Under the C locale a page by category orders its headings, and the terms
// under each, by the Unicode root collation, letter case ignored.
TEST_F(PageWriterTest, UnderTheCLocaleAPageByCategorySortsAsTheRootCollation)
{
    QLocale::setDefault(QLocale::c());
    const QString sortedPath = folder.file("c.mdb");
    const auto entry = [](const char* term, const char* category) {
        return RawRecord{QString::fromUtf8(term),
                         "x",
                         {},
                         QString::fromUtf8(category),
                         "",
                         0,
                         0,
                         "2026-01-05",
                         "2027-01-05"};
    };
    // Sorted by code point, É and Ä would come after Z, which puts Étoiles behind Zebras and
    // Ängström behind Zoo. The root collation ranks them with E and A. The headings then run Etc,
    // Étoiles, Words, Zebras, and the terms under Words run Angle, Ängström, Zoo.
    test::makeGlossary(sortedPath, std::vector<RawRecord>{
                                       entry("Zoo", "Words"),
                                       entry("\u00C4ngstr\u00F6m", "Words"),
                                       entry("Angle", "Words"),
                                       entry("star", "\u00C9toiles"),
                                       entry("stripe", "Zebras"),
                                       entry("and so on", "Etc"),
                                   });
    Database sortedDb = Database::open(sortedPath);
    RecordSet sortedSet = sortedDb.openRecordSet(QStringLiteral("TPNote"));
    context.recCount = sortedSet.recordCount();
    PageOptions byCategory = byTerm;
    byCategory.byCategory = true;
    const QString sortedPage = folder.file("c.htm");
    ASSERT_FALSE(publishPage(sortedPage, sortedDb, sortedSet, byCategory, context));
    const QString page = QString::fromUtf8(test::TempFolder::read(sortedPage));

    std::vector<qsizetype> at;
    // The texts stand in the order expected on the page. Searching for the dt tag keeps the
    // contents links, which come earlier, from being found instead.
    for (const char* text :
         {"<h3>Category: Etc", "<h3>Category: \u00C9toiles", "<h3>Category: Words",
          "<dt><a name=\"Angle\">", "<dt><a name=\"\u00C4ngstr\u00F6m\">", "<dt><a name=\"Zoo\">",
          "<h3>Category: Zebras"})
        at.push_back(page.indexOf(QString::fromUtf8(text)));
    // A missing text gives -1, and a -1 at the front would still pass as sorted, so absence is
    // checked separately.
    EXPECT_EQ(std::count(at.begin(), at.end(), -1), 0) << page.toStdString();
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << page.toStdString();
}

} // namespace
