/*
 * Publishes small glossaries in the modern style and checks the HTML left in the output file. A
 * fixture builds a glossary on disk, opens a record set on it and hands both to publishPage under
 * a fixed clock and locale; the tests then pull ids, headings and links out of the page with
 * regular expressions. Several tests also publish the designed style and take its entries as the
 * reference for the modern ones. The helpers for escaping, link fragments, initials and entry ids
 * are tested directly, without a glossary.
 */
#include "glossary_fixture.h"
#include "publish/entry_ids.h"
#include "publish/modern_page_writer.h"
#include "publish/page_file.h"
#include "publish/page_style.h"
#include "temp_folder.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// Every match of the first group of `pattern`, in page order.
QStringList captures(const QByteArray& page, const QString& pattern)
{
    // The pattern runs on decoded text, so accented letters are characters here and not pairs of
    // UTF-8 bytes. The pattern needs a capture group: without one, captured(1) is a null string
    // and the list would hold blanks.
    QStringList found;
    QRegularExpressionMatchIterator it =
        QRegularExpression(pattern).globalMatch(QString::fromUtf8(page));
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// Holds 13 records, of which 10 are published at the fixed clock of 22 December 2026, 10:30.
// "dont" is flagged, "expired" ended the evening before, and "nullflag" has no flag value at all.
// "St. John's" ends on the 23rd and still counts. The other terms bring accents, Greek, a digit
// and markup into the ids, headings and letter index.
class ModernPageTest : public ::testing::Test {
protected:
    ModernPageTest()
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
                {"nullflag", "x", {}, "Fruit", "", {}, 0, "2026-01-05", "2027-01-05"},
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
                {"</dl>",
                 "<i>closing</i>",
                 {},
                 "<b>\"Tags\" & 'more'</b>",
                 "",
                 0,
                 0,
                 "2026-12-01",
                 "2027-01-05"},
                {"\u00c9clair", "Pastry.", {}, "Fruit", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"\u03a9mega", "Last letter.", {}, "Greek", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"1984", "A year.", {}, "Years", "", 0, 0, "2026-12-01", "2027-01-05"},
                {"\u00e9tude", "A study.", {}, "Music", "", 0, 0, "2026-12-01", "2027-01-05"},
            });
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
        context.recCount = set.recordCount();
    }
    // The default locale outlives the fixture object, so without this a test that chose en_GB or
    // de_DE would pass it on to whatever runs next in the process.
    ~ModernPageTest() override { QLocale::setDefault(QLocale::system()); }

    // An empty optional means success. Comparing the failure's text rather than the optional
    // itself puts the reason into the test output. The check is an EXPECT, so the file is read
    // even after a failure. The null pointer stands where a publish report could be passed.
    QByteArray publish(const PageOptions& options, PageStyle style)
    {
        const std::optional<DexilError> failure =
            publishPage(out, db, set, options, context, nullptr, style);
        EXPECT_EQ(failure ? failure->text() : QString(), QString());
        return test::TempFolder::read(out);
    }

    // Members are built in this order, and path and out ask folder for their names, so folder has
    // to come first. Destruction runs backwards and lets go of set and db before the folder.
    test::TempFolder folder;
    QString path = folder.file("gloss.mdb");
    QString out = folder.file("gloss.htm");
    Database db;
    RecordSet set;
    PageContext context{1, "Dexil v1.1", "12/22/26", 0,
                        QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    // The title contains all five characters that the escaping has to replace.
    PageOptions byTerm{"A \"quoted\" <title> & 'more'", "lightgray", "black", false};
    PageOptions byCategory{"By category", "lightgray", "black", true};
};

TEST(EscapedHtml, WritesTheFiveCharactersAsReferences)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"</dl>", "&lt;/dl&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"St. John's", "St. John&#39;s"},
        {"&amp; stays text", "&amp;amp; stays text"},
        {"<a href='x'>\"", "&lt;a href=&#39;x&#39;&gt;&quot;"},
        {"Cr\xC3\xA8me", "Cr\xC3\xA8me"},
    };
    for (const auto& c : cases) {
        // Starting from "kept:" shows that the function appends and leaves what the string already
        // holds. The text "&amp; stays text" becomes "&amp;amp; stays text": an ampersand is
        // escaped even where it begins something that looks like a reference.
        std::string out = "kept:";
        appendEscapedHtml(out, c.text);
        EXPECT_EQ(out, std::string("kept:") + c.expected) << c.text;
    }
}

TEST(Fragment, PercentEncodesAllButLettersDigitsAndFourMarks)
{
    // Bytes are encoded one by one, so the two UTF-8 bytes of É give %C3%89. That literal is split
    // before "clair" because c is a hex digit and would otherwise be read as part of the escape in
    // front of it.
    const struct {
        const char* anchor;
        const char* expected;
    } cases[] = {
        {"apple", "apple"},
        {"St__John_s", "St__John_s"},
        {"</dl>", "%3C%2Fdl%3E"},
        {"a&b#c%", "a%26b%23c%25"},
        {"\xC3\x89"
         "clair",
         "%C3%89clair"},
        {"-._~", "-._~"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendFragment(out, c.anchor);
        EXPECT_EQ(out, c.expected) << c.anchor;
    }
}

TEST(PageLanguage, IsTheLocaleNameAsABcp47Tag)
{
    EXPECT_EQ(pageLanguage(QLocale(QStringLiteral("en_GB"))), "en-GB");
    EXPECT_EQ(pageLanguage(QLocale(QStringLiteral("de_DE"))), "de-DE");
    EXPECT_EQ(pageLanguage(QLocale(QStringLiteral("pt_BR"))), "pt-BR");
    // The C locale is named "C", which is no language tag, so the page says plain English instead.
    EXPECT_EQ(pageLanguage(QLocale::c()), "en");
}

TEST(TermInitial, IsTheFirstLetterWithoutAccentsInCapitals)
{
    // Accents go and capitals are not limited to Latin: a small omega gives the capital one. A
    // digit stands for itself, and an empty term gives an empty text rather than a placeholder.
    EXPECT_EQ(termInitial(QString::fromUtf8("\xC3\xA9tude")), "E");
    EXPECT_EQ(termInitial(QStringLiteral("apple")), "A");
    EXPECT_EQ(termInitial(QString::fromUtf8("\xCF\x89mega")), QString::fromUtf8("\xCE\xA9"));
    EXPECT_EQ(termInitial(QStringLiteral("1984")), "1");
    EXPECT_EQ(termInitial(QString()), "");
}

TEST_F(ModernPageTest, IsAnHtml5PageInTheUsersLanguage)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QByteArray page = publish(byTerm, PageStyle::Modern);
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\r\n<html lang=\"en-GB\">\r\n<head>\r\n"
                                "<meta charset=\"utf-8\">\r\n"
                                "<meta name=\"viewport\" content=\"width=device-width, "
                                "initial-scale=1\">\r\n"));
    EXPECT_TRUE(page.endsWith("</script>\r\n</body>\r\n</html>\r\n"));
    // Nothing from elsewhere: no linked file, no picture.
    EXPECT_FALSE(page.contains("<link"));
    EXPECT_FALSE(page.contains("src="));
    EXPECT_FALSE(page.contains("http"));
    EXPECT_TRUE(page.contains("@media (prefers-color-scheme:dark)"));
    EXPECT_TRUE(page.contains("@media print{"));
    EXPECT_TRUE(page.contains(":root{color-scheme:light dark;--bg:#d3d3d3;--fg:#000000;"));
}

TEST_F(ModernPageTest, EscapesTermsTitlesAndCategoriesButKeepsTheDefinitionsMarkup)
{
    const QByteArray page = publish(byTerm, PageStyle::Modern);
    const QByteArray title = "A &quot;quoted&quot; &lt;title&gt; &amp; &#39;more&#39;";
    EXPECT_TRUE(page.contains("<title>" + title + "</title>"));
    EXPECT_TRUE(page.contains("<h1>" + title + "</h1>"));
    // The same term is written in two ways: escaped in the id and in the visible text,
    // percent-encoded in the link, where "<" is %3C and "/" is %2F.
    EXPECT_TRUE(page.contains("<dt id=\"&lt;/dl&gt;\"><span class=\"term\">&lt;/dl&gt;</span>"
                              "<a class=\"mark\" href=\"#%3C%2Fdl%3E\""));
    EXPECT_TRUE(page.contains("<span class=\"term\">St. John&#39;s, &quot;the&quot; place</span>"));
    // The definitions are written as the designed page writes them.
    EXPECT_TRUE(page.contains("<dd>Say 'hi' <b>&amp;</b><br>\r\nnext line</dd>"));
    EXPECT_TRUE(page.contains("<dd><i>closing</i></dd>"));
    // One </dl> per group closed, none from the term.
    const int groups = captures(page, QStringLiteral("(<section class=\"group\">)")).size();
    // Guards the next check: with no groups at all, zero closing tags would equal zero groups and
    // prove nothing.
    EXPECT_GT(groups, 0);
    EXPECT_EQ(page.count("</dl>"), groups);

    const QByteArray categories = publish(byCategory, PageStyle::Modern);
    const QByteArray category = "&lt;b&gt;&quot;Tags&quot; &amp; &#39;more&#39;&lt;/b&gt;";
    EXPECT_TRUE(categories.contains("<h2 id=\"category-1\">" + category + "</h2>") ||
                categories.contains(">" + category + "</h2>"));
    EXPECT_TRUE(categories.contains("\">" + category + "</a></li>"));
    EXPECT_FALSE(categories.contains("<b>\"Tags\""));
}

TEST_F(ModernPageTest, HoldsTheDesignedPagesEntriesAnchorsAndOrder)
{
    const QString designedAnchor = QStringLiteral("<dt><a name=\"([^\"]*)\">");
    const QString modernAnchor = QStringLiteral("<dt id=\"([^\"]*)\">");
    const QString designedTerm = QStringLiteral("<dt><a name=\"[^\"]*\"></a><b>(.*?)</b>");
    for (const PageOptions* options : {&byTerm, &byCategory}) {
        const QStringList designed =
            captures(publish(*options, PageStyle::Designed), designedAnchor);
        // A run by category changes the order of the set it is given, so the set is opened again
        // before each run; otherwise the next one would start from the order the last one left.
        set = db.openRecordSet(QStringLiteral("TPNote"));
        const QByteArray page = publish(*options, PageStyle::Modern);
        QStringList modern = captures(page, modernAnchor);
        // Only the escaping of the attribute differs.
        for (QString& anchor : modern)
            anchor.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        EXPECT_EQ(modern, designed) << options->byCategory;
        // Fixes the number as well, since two empty lists would also be equal.
        EXPECT_EQ(designed.size(), 10);
        EXPECT_FALSE(page.contains("id=\"dont\""));
        EXPECT_FALSE(page.contains("id=\"expired\""));
        EXPECT_FALSE(page.contains("id=\"nullflag\""));
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    // A run by category leaves the main window's set in term order.
    publish(byCategory, PageStyle::Modern);
    EXPECT_EQ(set.order().text(), "ShortDesc, Note830");
}

// Read in the main window's order a few records at a time, with fewer
// counted than stored, the modern page still lists the designed page's
// entries in its order.
TEST_F(ModernPageTest, ReadInTheWindowsOrderItListsTheDesignedPagesEntries)
{
    const QString designedAnchor = QStringLiteral("<dt><a name=\"([^\"]*)\">");
    const QString modernAnchor = QStringLiteral("<dt id=\"([^\"]*)\">");
    // Counts 11 of the 13 stored records. A writer that stopped after recCount records could miss
    // entries at the end, yet all 10 published ones have to come out.
    context.recCount = set.recordCount() - 2;
    const auto windowSet = [&] {
        RecordSet s =
            db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc, Note830"));
        s.setWalkChunk(3);
        return s;
    };
    for (const PageOptions* options : {&byTerm, &byCategory}) {
        set = windowSet();
        const QByteArray designed = publish(*options, PageStyle::Designed);
        set = windowSet();
        const QByteArray modern = publish(*options, PageStyle::Modern);
        QStringList anchors = captures(modern, modernAnchor);
        for (QString& anchor : anchors)
            anchor.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        EXPECT_EQ(anchors, captures(designed, designedAnchor)) << options->byCategory;
        EXPECT_EQ(anchors.size(), 10);
    }
}

TEST_F(ModernPageTest, TheLetterIndexListsAToZAndTheOtherInitialsPresent)
{
    const QByteArray page = publish(byTerm, PageStyle::Modern);
    const QStringList links =
        captures(page, QStringLiteral("<li><a href=\"#letter-[^\"]*\">([^<]*)</a></li>"));
    const QStringList absent =
        captures(page, QStringLiteral("<li><span class=\"absent\"[^>]*>([^<]*)</span></li>"));
    EXPECT_EQ(links, (QStringList{"A", "B", "C", "E", "S", "Z", "&lt;", "1",
                                  QString::fromUtf8("\xCE\xA9")}));
    // A, B, C, E, S and Z have entries; Crème brûlée counts under C, Éclair and étude under E. The
    // other 20 letters are shown without a link.
    EXPECT_EQ(absent.size(), 26 - 6);
    EXPECT_FALSE(absent.contains("E"));
    EXPECT_TRUE(absent.contains("D"));
    // Each letter leads to its group; sorted by term, "Éclair" and "étude"
    // share the one group of E, though the glossary holds them apart.
    const qsizetype e = page.indexOf("<h2 id=\"letter-E\">E</h2>");
    EXPECT_GT(e, 0);
    const qsizetype eclair = page.indexOf("<dt id=\"\xC3\x89"
                                          "clair\">");
    EXPECT_LT(e, eclair);
    EXPECT_LT(eclair, page.indexOf("<dt id=\"\xC3\xA9tude\">"));
    EXPECT_EQ(page.count("id=\"letter-E\""), 1);
    EXPECT_EQ(page.count("<h2>E</h2>"), 0);

    // By category, the letters lead to each initial's first entry, and the
    // categories have their own index.
    set = db.openRecordSet(QStringLiteral("TPNote"));
    const QByteArray categories = publish(byCategory, PageStyle::Modern);
    EXPECT_TRUE(categories.contains("<li><a href=\"#apple\">A</a></li>"));
    // Two entries begin with E. Éclair is in Fruit and étude in Music, and Fruit comes first on
    // the page, so the link leads to Éclair.
    EXPECT_TRUE(categories.contains("<li><a href=\"#%C3%89clair\">E</a></li>"));
    const QStringList headings =
        captures(categories, QStringLiteral("<li><a href=\"#category-\\d+\">([^<]*)</a></li>"));
    const QStringList ids = captures(categories, QStringLiteral("<h2 id=\"(category-\\d+)\">"));
    EXPECT_EQ(headings.size(), ids.size());
    // Every category link leads to its heading.
    QStringList targets = captures(categories, QStringLiteral("<li><a href=\"#(category-\\d+)\">"));
    QStringList sortedIds = ids;
    targets.sort();
    sortedIds.sort();
    // Comparing the sorted lists is stricter than looking up each target: a heading with no link,
    // or with two, fails as well.
    EXPECT_EQ(targets, sortedIds);
    EXPECT_EQ(ids.size(), 8);
    EXPECT_TRUE(headings.contains(QStringLiteral("Fruit \u2013 Yellow")));
    EXPECT_TRUE(headings.contains(QStringLiteral("(No category)")));
    // "Fruit" and "fruit" share one heading, as on the designed page.
    EXPECT_EQ(headings.count(QStringLiteral("Fruit")) + headings.count(QStringLiteral("fruit")), 1);
}

// Sorted by term, each letter's entries stand together under one heading,
// however the glossary holds them.
TEST_F(ModernPageTest, ByTermEachLetterHasOneGroup)
{
    std::vector<RawRecord> rows;
    // Ten words with eight initials, since alpha and Alpha share A, and sierra and sugar share S.
    // Row i takes words[i % 10] and the number 59 - i, so row 3 is "alpha 56" and row 7 is "Alpha
    // 52". Neighbouring rows differ in their initial, so grouping in stored order would give far
    // more than eight headings.
    const char* const words[] = {"echo",    "sierra", "Charlie", "alpha", "Zulu",
                                 "uniform", "romeo",  "Alpha",   "oscar", "sugar"};
    for (int i = 0; i < 60; ++i)
        rows.push_back(RawRecord{QString("%1 %2").arg(words[i % 10]).arg(59 - i),
                                 "x",
                                 {},
                                 "c",
                                 "",
                                 0,
                                 0,
                                 "2026-01-05",
                                 "2027-01-05"});
    test::makeGlossary(folder.file("letters.mdb"), rows);
    db = Database::open(folder.file("letters.mdb"));
    set = db.openRecordSet(QStringLiteral("TPNote"));
    context.recCount = set.recordCount();
    const QByteArray page = publish(byTerm, PageStyle::Modern);
    EXPECT_EQ(captures(page, QStringLiteral("<h2[^>]*>([^<]*)</h2>")),
              (QStringList{"A", "C", "E", "O", "R", "S", "U", "Z"}));
    const QStringList terms = captures(page, QStringLiteral("<span class=\"term\">([^<]*)</span>"));
    ASSERT_EQ(terms.size(), 60);
    EXPECT_TRUE(terms.first().startsWith("alpha") || terms.first().startsWith("Alpha"));
    EXPECT_TRUE(terms.last().startsWith("Zulu"));
}

// Each entry's id is unique on the page: the first of a name keeps it, the
// others get the name and a number that is no other entry's name, and no
// term takes an id of the page's own. Every link leads to an id the page has.
TEST_F(ModernPageTest, EveryEntryHasAnIdOfItsOwn)
{
    // Every row is published and none is marked new, so only term, definition and category matter.
    // Several terms are equal, so the definition serves as the key by which the cases below find
    // an entry.
    const auto row = [](const char* term, const char* note, const char* category) {
        return RawRecord{
            QString::fromUtf8(term), note, {}, category, "", 0, 0, "2026-01-05", "2027-01-05"};
    };
    test::makeGlossary(folder.file("ids.mdb"), std::vector<RawRecord>{
                                                   row("\u00c9clair", "first", "Z"),
                                                   row("search", "the search box's", "A"),
                                                   row("\u00c9clair", "second", "A"),
                                                   row("\u00c9clair-2", "its own name", "B"),
                                                   row("a.", "stop", "B"),
                                                   row("a ", "blank", "B"),
                                                   row("letter-E", "a letter's", "B"),
                                                   row("category-1", "a heading's", "B"),
                                                   row("q", "the box's", "B"),
                                                   row("\u00c9clair", "third", "B"),
                                               });
    db = Database::open(folder.file("ids.mdb"));
    // Numbers follow the order on the page, not in the glossary. The first Éclair keeps the bare
    // name; -2 is passed over because another term is literally Éclair-2, so the others get -3 and
    // -4. By category the one in A comes first, then B, then Z. "letter-E" clashes only where the
    // page has letter headings and "category-1" only where it has category headings, while
    // "search" and "q" are taken on both pages.
    const struct {
        const char* name;
        const PageOptions* options;
        std::vector<std::pair<const char*, const char*>> idsOfNotes;
    } cases[] = {
        {"by term",
         &byTerm,
         {{"first", "\u00c9clair"},
          {"second", "\u00c9clair-3"},
          {"third", "\u00c9clair-4"},
          {"its own name", "\u00c9clair-2"},
          {"blank", "a_"},
          {"stop", "a_-2"},
          {"the search box's", "search-2"},
          {"the box's", "q-2"},
          {"a letter's", "letter-E-2"},
          {"a heading's", "category-1"}}},
        {"by category",
         &byCategory,
         {{"second", "\u00c9clair"},
          {"third", "\u00c9clair-3"},
          {"first", "\u00c9clair-4"},
          {"its own name", "\u00c9clair-2"},
          {"blank", "a_"},
          {"stop", "a_-2"},
          {"the search box's", "search-2"},
          {"the box's", "q-2"},
          {"a letter's", "letter-E"},
          {"a heading's", "category-1-2"}}},
    };
    for (const auto& c : cases) {
        set = db.openRecordSet(QStringLiteral("TPNote"));
        context.recCount = set.recordCount();
        const QByteArray page = publish(*c.options, PageStyle::Modern);
        const QString text = QString::fromUtf8(page);
        for (const auto& [note, id] : c.idsOfNotes) {
            // The dot stops at the end of a line, so the pattern ties an id to the definition on
            // the very next line and cannot reach into another entry. Both texts are escaped
            // because they are to be matched literally.
            const QString entry = QStringLiteral("<dt id=\"%1\">.*\r\n<dd>%2</dd>")
                                      .arg(QRegularExpression::escape(QString::fromUtf8(id)),
                                           QRegularExpression::escape(QString::fromUtf8(note)));
            EXPECT_TRUE(text.contains(QRegularExpression(entry))) << c.name << ": " << note;
        }
        QStringList ids = captures(page, QStringLiteral(" id=\"([^\"]*)\""));
        // The pattern takes the ids of the whole page, headings and search box included, so a
        // clash between an entry and the page's own parts also shortens the list.
        const qsizetype all = ids.size();
        ids.removeDuplicates();
        EXPECT_EQ(ids.size(), all) << c.name << ": " << text.toStdString();
        // Each entry's link to itself, and each index link, lead to an id.
        for (const QString& target : captures(page, QStringLiteral("href=\"#([^\"]*)\""))) {
            // Links hold percent-encoded UTF-8 and ids hold plain text, so a target is decoded
            // before the lookup: %C3%89clair-3 becomes Éclair-3.
            const QString id = QUrl::fromPercentEncoding(target.toUtf8());
            EXPECT_TRUE(ids.contains(id)) << c.name << ": " << id.toStdString();
        }
        const QStringList marks = captures(
            page, QStringLiteral("<dt id=\"([^\"]*)\">.*?<a class=\"mark\" href=\"#[^\"]*\""));
        EXPECT_EQ(marks.size(), 10) << c.name;
    }
}

TEST(EntryIds, NumbersOnlyTheClashes)
{
    const std::vector<std::string> names = {"x", "own", "x", "x-2", "", "y", "x"};
    EntryIds ids([](std::string_view name) { return name == "own"; });
    for (const std::string& name : names)
        ids.add(name);
    // The page lists entry 6 before entry 0.
    const std::uint32_t order[] = {6, 1, 0, 2, 3, 4, 5};
    std::vector<std::uint32_t> asked;
    // The set of reserved names may be wider here than in the constructor: x-3 is refused now
    // although the first test lets it pass. The callback returns the name for an entry number and
    // records which entries were asked for.
    ids.assign([](std::string_view name) { return name == "own" || name == "x-3"; }, order,
               [&](std::uint32_t entry) {
                   asked.push_back(entry);
                   return names[entry];
               });
    // Only one of the names several entries share is asked for again.
    EXPECT_EQ(asked, std::vector<std::uint32_t>{0});
    // Entry 6 comes first on the page and keeps x. Entry 1 clashes with the reserved "own" and
    // gets 2. Entry 0 can have neither x-2, the name of entry 3, nor the reserved x-3, and gets 4;
    // entry 2 then gets 5. Zero means that the name stands without a number, as it does for the
    // empty name.
    const std::uint32_t expected[] = {4, 2, 5, 0, 0, 0, 0};
    for (std::uint32_t n = 0; n < 7; ++n)
        EXPECT_EQ(ids.suffix(n), expected[n]) << n;
}

TEST(EntryIds, ReadsTheIdOfAnEntryBack)
{
    // The attribute is unescaped, so the result can be compared with a raw name. A dt without an
    // id gives an empty text rather than an error.
    EXPECT_EQ(entryIdIn("<section>\r\n<dt id=\"a&amp;b&lt;&gt;_\"><span>"), "a&b<>_");
    EXPECT_EQ(entryIdIn("<dt><span class=\"term\"></span></dt>"), "");
}

TEST(EntryIds, WritesTheNumberAfterTheIdAndTheLinkToItself)
{
    std::string out = "kept:";
    // Only the id and the link of the mark get "-3"; the term and the definition stay as they are,
    // and so does the text already in the output.
    appendWithIdSuffix(out,
                       "<section>\r\n<dt id=\"a_\"><span class=\"term\">a.</span>"
                       "<a class=\"mark\" href=\"#a_\">#</a></dt>\r\n<dd>a.</dd>\r\n",
                       3);
    EXPECT_EQ(out, "kept:<section>\r\n<dt id=\"a_-3\"><span class=\"term\">a.</span>"
                   "<a class=\"mark\" href=\"#a_-3\">#</a></dt>\r\n<dd>a.</dd>\r\n");
}

// A line break typed in a definition shows as one: the page's lines end
// with CR LF, so the text after a break starts a line of its own.
TEST_F(ModernPageTest, KeepsTheDefinitionsLineBreaks)
{
    // CR LF counts as a single break and gives one br, not two; a bare CR gives the same. A break
    // at the very end still leaves its br before the closing tag.
    const struct {
        const char* name;
        const char* note;
        const char* shown;
    } cases[] = {
        {"line feed", "one\ntwo", "<dd>one<br>\r\ntwo</dd>"},
        {"CR LF", "one\r\ntwo", "<dd>one<br>\r\ntwo</dd>"},
        {"CR alone", "one\rtwo", "<dd>one<br>\r\ntwo</dd>"},
        {"blank line", "one\n\ntwo", "<dd>one<br>\r\n<br>\r\ntwo</dd>"},
        {"at the end", "one\n", "<dd>one<br>\r\n</dd>"},
        {"none", "one two", "<dd>one two</dd>"},
    };
    for (const auto& c : cases) {
        test::makeGlossary(folder.file("breaks.mdb"),
                           std::vector<RawRecord>{
                               {"term", c.note, {}, "c", "", 0, 0, "2026-01-05", "2027-01-05"}});
        db = Database::open(folder.file("breaks.mdb"));
        set = db.openRecordSet(QStringLiteral("TPNote"));
        context.recCount = 1;
        for (const PageOptions* options : {&byTerm, &byCategory}) {
            const QByteArray page = publish(*options, PageStyle::Modern);
            EXPECT_TRUE(page.contains(c.shown)) << c.name << ": " << page.toStdString();
        }
        db.close();
        QFile::remove(folder.file("breaks.mdb"));
    }
}

// The dates have their year in full, in the user's own order.
TEST_F(ModernPageTest, WritesDatesWithTheFullYear)
{
    // The fifth of January shows each locale's order of day and month as well as its zero padding.
    // Among the published records only apple was entered on that day. The short "12/22/26" held in
    // the context is not what this page prints.
    const struct {
        const char* locale;
        const char* updated;
        const char* entered;
    } cases[] = {
        {"en_US", "Last update: 12/22/2026</p>", "Date: 1/5/2026</dd>"},
        {"de_DE", "Last update: 22.12.2026</p>", "Date: 05.01.2026</dd>"},
        {"en_GB", "Last update: 22/12/2026</p>", "Date: 05/01/2026</dd>"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        for (const PageOptions* options : {&byTerm, &byCategory}) {
            set = db.openRecordSet(QStringLiteral("TPNote"));
            const QByteArray page = publish(*options, PageStyle::Modern);
            EXPECT_TRUE(page.contains(c.updated)) << c.locale;
            EXPECT_TRUE(page.contains(c.entered)) << c.locale;
        }
    }
}

TEST_F(ModernPageTest, MarksNewTermsWithTheTextNewAndNoPicture)
{
    const QByteArray page = publish(byTerm, PageStyle::Modern);
    EXPECT_TRUE(page.contains("<span class=\"term\">apple</span><span class=\"new\">new</span>"));
    EXPECT_EQ(page.count("<span class=\"new\">new</span>"), 1);
    EXPECT_FALSE(page.contains("<img"));
    EXPECT_FALSE(QFile::exists(folder.file("new.gif")));
}

} // namespace
