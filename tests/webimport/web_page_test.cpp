/*
 * Feeds small HTML pages to readDefinitionLists and decodePage and compares the results with exact
 * expected values. Both functions take raw bytes, so a page goes through decoding on its way to
 * becoming term and definition entries, and the encoding cases check both steps on the same bytes.
 * Entries are compared as whole vectors, so their order counts as much as their text. The second
 * argument of readDefinitionLists sets how the page is cut for reading: 0 gives the uncut reading
 * that serves as reference, and other sizes must give the same entries and list count. The tests
 * share no mutable state and can run in any order.
 */
#include "qt_printers.h"
#include "webimport/web_page.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

// Leaves the piece size at its default, so tests that use this also cover the setting an ordinary
// caller gets.
std::vector<PageEntry> entriesOf(const QByteArray& page)
{
    return readDefinitionLists(page).entries;
}

// One row of the table below. The text pointers refer to string literals and own nothing. The page
// is converted to a byte array at each call, which stops at the first zero byte, so a page here
// cannot contain one.
struct PageCase {
    const char* what;
    const char* page;
    // Expected entries in reading order, already in stored form. For example, a decoded "1 < 2 &&
    // R&D" keeps its "<" and its double ampersand, because neither starts markup there, while the
    // ampersand before D is escaped since it could begin an entity.
    std::vector<PageEntry> entries;
};

class DefinitionListsTest : public ::testing::TestWithParam<PageCase> {};

// Runs once per table row and reads the page three times: with the default piece size, uncut, and
// in the smallest pieces.
TEST_P(DefinitionListsTest, ReadsTheEntriesAsABrowserSeesThem)
{
    EXPECT_EQ(entriesOf(GetParam().page), GetParam().entries) << GetParam().what;
    // Cut at every entry where a cut is sound, the page reads the same.
    const PageDefinitions whole = readDefinitionLists(GetParam().page, 0);
    const PageDefinitions pieces = readDefinitionLists(GetParam().page, 1);
    // The expected entries are known from the row, but the row has no list count, so the count is
    // held against the uncut reading instead.
    EXPECT_EQ(pieces.entries, GetParam().entries) << GetParam().what;
    EXPECT_EQ(pieces.lists, whole.lists) << GetParam().what;
}

// Terms and definitions are stored as page markup: a "<" or "&" that would
// read as markup is escaped, nothing else.
const PageCase Pages[] = {
    {"attributes on dt and dd, closing tags",
     R"~(<dl class="glossary"><dt id="term-Apple" class='x'>Apple</dt><dd style="c">A fruit.</dd></dl>)~",
     {{"Apple", "A fruit."}}},
    {"no closing tags",
     "<dl><dt>Apple<dd>A fruit.<dt>Pear<dd>Another.</dl>",
     {{"Apple", "A fruit."}, {"Pear", "Another."}}},
    {"no closing tags, not even of the list",
     "<body><DL><DT>Apple<DD>A fruit.\n<DT>Pear\n<DD>x",
     {{"Apple", "A fruit."}, {"Pear", "x"}}},
    {"paragraphs and lists in a definition become line breaks",
     "<dl><dt>A<dd><p>One.</p><p>Two <b>bold</b>.</p><ul><li>x<li>y</ul>tail</dl>",
     {{"A", "One.<br>Two <b>bold</b>.<br>x<br>y<br>tail"}}},
    {"whitespace is collapsed in terms and definitions",
     "<dl><dt>\n  Big \t apple\n</dt><dd>\n  The   fruit\n  of <i> New York </i>.\n</dd></dl>",
     {{"Big apple", "The fruit of <i>New York</i> ."}}},
    {"inner markup of a term is removed",
     "<dl><dt><code>x</code> <em>and</em> <a href='#y'>y</a></dt><dd>d</dd></dl>",
     {{"x and y", "d"}}},
    {"entities become their characters",
     "<dl><dt>Caf&eacute; &amp; bar</dt><dd>&lt;b&gt; is bold; 1 &lt; 2 &amp;&amp; R&amp;D "
     "&#8364; &nbsp;</dd></dl>",
     {{"Café & bar", "&lt;b> is bold; 1 < 2 && R&amp;D € \u00A0"}}},
    {"several terms share one definition",
     "<dl><dt>color<dt>colour<dd>A hue.<dt>grey</dl>",
     {{"color", "A hue."}, {"colour", "A hue."}, {"grey", ""}}},
    {"several definitions of one term are joined",
     "<dl><dt>run<dd>to go fast<dd>to manage</dl>",
     {{"run", "to go fast<br>to manage"}}},
    {"a definition with no term has an empty one",
     "<dl><dd>orphan<dt>A<dd>a</dl>",
     {{"", "orphan"}, {"A", "a"}}},
    {"nested lists give records of their own",
     "<dl><dt>Fruit<dd>Eaten:<dl><dt>Apple<dd>red</dl></dd><dt>Nut<dd>hard</dl>",
     {{"Fruit", "Eaten:"}, {"Nut", "hard"}, {"Apple", "red"}}},
    {"lists inside other markup and in div groups",
     "<main><section><table><tr><td><dl><div><dt>A</dt><dd>a</dd></div></dl></td></tr></table>"
     "</section></main>",
     {{"A", "a"}}},
    {"scripts, styles, images and event attributes are gone",
     R"~(<dl><dt>A<script>alert(1)</script></dt><dd onclick="alert(2)"><p onmouseover="x()">Safe)~"
     R"~(<img src=x onerror="alert(3)"><script>document.write('<b>')</script><style>b{}</style>)~"
     R"~( <b onclick="y()">text</b><iframe src="evil"></iframe><svg><script>z</script></svg>)~"
     R"~(</dl>)~",
     {{"A", "Safe <b>text</b>"}}},
    {"only safe links are kept, their address escaped",
     R"~(<dl><dt>A<dd><a href="https://x.org/?a=1&amp;b='2'" onclick="e()">ok</a> )~"
     R"~(<a href="javascript:alert(1)">js</a> <a href=" JaVa&#10;Script:alert(1)">js2</a> )~"
     R"~(<a href="mailto:me@x.org">mail</a> <a href="../rel.htm#x">rel</a> <a name="n">anchor</a>)~"
     R"~( <a href="data:text/html,x">data</a></dl>)~",
     {{"A", "<a href=\"https://x.org/?a=1&amp;b=&#39;2&#39;\">ok</a> js js2 <a "
            "href=\"mailto:me@x.org\">mail</a> <a href=\"../rel.htm#x\">rel</a> anchor data"}}},
    {"unknown and unkept inline markup is unwrapped",
     "<dl><dt>A<dd><span class=x>one</span> <u>two</u> <font color=red>three</font> "
     "<sup>4</sup></dl>",
     {{"A", "one two three 4"}}},
    {"a line break is kept",
     "<dl><dt>A<dd>one<br>two<br><br>three<br></dl>",
     {{"A", "one<br>two<br><br>three"}}},
    {"comments and markup in comments are skipped",
     "<!-- <dl><dt>Not<dd>this</dl> --><dl><dt>A<!-- x --><dd>a<!--<script>--></dl>",
     {{"A", "a"}}},
    {"permalink marks of generators are dropped",
     "<dl><dt id='term-a'>Apple<a class=\"headerlink\" href=\"#term-a\" title=\"Link\">\u00B6</a>"
     "</dt><dd>a</dd><dt>Pear \u00B6</dt><dd>b</dd><dt>Plum #</dt><dd>c</dd>"
     "<dt>Fig<a href='#fig'>#</a></dt><dd>d</dd><dt>C#</dt><dd>e</dd></dl>",
     {{"Apple", "a"}, {"Pear", "b"}, {"Plum", "c"}, {"Fig", "d"}, {"C#", "e"}}},
    {"a term that reads as markup is escaped",
     "<dl><dt>&lt;b&gt; tag &amp;amp;<dd>x</dl>",
     {{"&lt;b> tag &amp;amp;", "x"}}},
};

// Rows are numbered in the test names, which is why the checks print the row's description on
// failure. The prefix also keeps these tests in a suite named Pages/DefinitionListsTest, apart
// from the plain DefinitionListsTest tests below; googletest does not allow one suite to mix
// fixture classes.
INSTANTIATE_TEST_SUITE_P(Pages, DefinitionListsTest, ::testing::ValuesIn(Pages));

TEST(DefinitionListsTest, APageWithNoListHasNone)
{
    // The dt outside a list must give no entry, not even one with an empty definition.
    const PageDefinitions read =
        readDefinitionLists("<html><body><p>No list. <dt>stray</dt></p></body></html>");
    EXPECT_EQ(read.lists, 0);
    EXPECT_TRUE(read.entries.empty());
    // An empty list counts as a list although it gives no entry, so the list count cannot be
    // derived from the entries.
    EXPECT_EQ(readDefinitionLists("<dl></dl><dl><dt>a</dl>").lists, 2);
}

TEST(DecodePageTest, ReadsTheDeclaredOrDetectedEncoding)
{
    // A lone E9 byte followed by "<" is not valid UTF-8, which forces detection away from UTF-8.
    // Bytes 93, 94 and 80 are curly quotes and the euro sign in Windows-1252 but control
    // characters in ISO-8859-1, so the expected text tells these two encodings apart.
    const QByteArray cafe1252 = "<dl><dt>Caf\xE9<dd>\x93quoted\x94 \x80</dl>";
    const QString cafe = QString::fromUtf8("<dl><dt>Café<dd>“quoted” €</dl>");
    struct Case {
        const char* what;
        QByteArray page;
        QString encoding;
        // A declaration stays in the decoded text unchanged, even where it names another encoding
        // than the UTF-8 now holding it.
        QString text; // what the page reads as, after any head
    };
    // With default flags these encoders write no byte-order mark, so the cases put the mark in
    // front by hand.
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    const QByteArray utf8 = cafe.toUtf8();
    // Where a declaration must be ignored, it names Windows-1252 over UTF-8 bytes. Obeying it
    // would turn the two bytes of "é" into two characters and fail the text check.
    const Case cases[] = {
        {"undeclared UTF-8", utf8, "UTF-8", cafe},
        {"undeclared and not UTF-8", cafe1252, "Windows-1252", cafe},
        {"meta charset windows-1252", "<meta charset=\"windows-1252\">" + cafe1252, "Windows-1252",
         "<meta charset=\"windows-1252\">" + cafe},
        {"meta charset iso-8859-1 reads as Windows-1252", "<META CHARSET=ISO-8859-1>" + cafe1252,
         "Windows-1252", "<META CHARSET=ISO-8859-1>" + cafe},
        {"http-equiv content type",
         "<meta http-equiv=Content-Type content='text/html; charset=cp1252'>" + cafe1252,
         "Windows-1252",
         "<meta http-equiv=Content-Type content='text/html; charset=cp1252'>" + cafe},
        {"a declaration in a comment does not count", "<!-- <meta charset=windows-1252> -->" + utf8,
         "UTF-8", "<!-- <meta charset=windows-1252> -->" + cafe},
        {"UTF-8 byte-order mark over a declaration",
         "\xEF\xBB\xBF<meta charset=windows-1252>" + utf8, "UTF-8",
         "<meta charset=windows-1252>" + cafe},
        {"UTF-16LE byte-order mark", "\xFF\xFE" + utf16le.encode(cafe), "UTF-16LE", cafe},
        {"UTF-16BE byte-order mark", "\xFE\xFF" + utf16be.encode(cafe), "UTF-16BE", cafe},
    };
    for (const Case& c : cases) {
        const DecodedPage decoded = decodePage(c.page);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
        EXPECT_EQ(QString::fromUtf8(decoded.utf8), c.text) << c.what;
        // Reading ISO-8859-1 as Windows-1252, or detecting an undeclared encoding, is normal and
        // must not produce a note.
        EXPECT_FALSE(decoded.note) << c.what;
        // Passes the original bytes, not the decoded ones, so that readDefinitionLists has to
        // reach the same encoding by itself.
        EXPECT_EQ(readDefinitionLists(c.page).entries,
                  (std::vector<PageEntry>{{"Café", "“quoted” €"}}))
            << c.what;
    }
}

TEST(DecodePageTest, AnEncodingThatCannotBeReadIsNotedAndTheBytesDetected)
{
    // The unknown name is passed over and the E9 byte then leads to Windows-1252, as on a page
    // with no declaration.
    const DecodedPage decoded = decodePage("<meta charset=x-no-such-code><dl><dt>Caf\xE9</dl>");
    EXPECT_EQ(decoded.encoding, "Windows-1252");
    // Has to be an ASSERT: the next check dereferences the note, which must not happen when it is
    // empty.
    ASSERT_TRUE(decoded.note);
    EXPECT_EQ(*decoded.note, "The page declares the encoding \"x-no-such-code\", which cannot be "
                             "read; it was read as Windows-1252.");
}

TEST(DecodePageTest, MalformedUtf8BecomesReplacementCharacters)
{
    // With UTF-8 declared, a bad byte does not switch the page to Windows-1252; it alone is
    // replaced and the text around it survives. The literal is split because "b" is a hex digit
    // and would otherwise be taken into the escape.
    const PageDefinitions read = readDefinitionLists("<meta charset=utf-8><dl><dt>a\xFF"
                                                     "b<dd>x</dl>");
    EXPECT_EQ(read.entries, (std::vector<PageEntry>{{"a\uFFFDb", "x"}}));
}

// A large page is read in pieces where that is sound; whatever the pieces,
// it reads as the whole page does.
TEST(DefinitionListsTest, ALargePageReadInPiecesReadsAsAWhole)
{
    QByteArray page = "<!DOCTYPE html><html><head><title>G</title></head><body><div><dl "
                      "class=\"g\">\n";
    // Each round adds well over 100 bytes, so the page exceeds 300,000 bytes and is larger than
    // the biggest piece size tried below. The varying remainders mix shared definitions, line
    // breaks and unclosed elements at different places.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<dt id=\"t" + n + "\">Term " + n + "<a class=headerlink href='#t" + n +
                "'>\xC2\xB6</a></dt>";
        // The second term is left unclosed and shares the definition that follows, so these rounds
        // give two entries instead of one.
        if (i % 7 == 0)
            page += "<dt>Alias " + n;
        page += "<dd><p>Text &amp; <b>bold " + n + "</b> <a href=\"x.htm?a=1&amp;b=2\">x</a>";
        page += i % 5 == 0 ? "<br>more</p><p>two" : "</p>";
        // The span is never closed, so the next dt arrives while it is still open and must start a
        // new entry all the same.
        if (i % 11 == 0)
            page += "<span>open";
        // This list opens inside a definition of the outer one, so the entry it gives has to take
        // the same place in the order whether or not the page is cut.
        if (i == 2000)
            page += "<!-- a comment ends the cutting --><dl><dt>inner<dd>in</dl>";
        page += "\n";
    }
    page += "</dl><dl><dt>after<dd>the list</dl></div></body></html>";
    const PageDefinitions whole = readDefinitionLists(page, 0);
    // 3000 terms, plus an alias for each multiple of 7 from 0 to 2996, which is 429, plus one
    // entry each from the nested and the last list. The three lists are the outer, the nested and
    // the last one.
    ASSERT_EQ(whole.entries.size(), 3000u + 429u + 2u);
    EXPECT_EQ(whole.lists, 3);
    for (const qsizetype piece : {1, 100, 4096, 65536}) {
        const PageDefinitions pieces = readDefinitionLists(page, piece);
        EXPECT_EQ(pieces.entries, whole.entries) << piece;
        EXPECT_EQ(pieces.lists, whole.lists) << piece;
    }
}

// The 200000 open spans would overflow the stack of a reader that recurses once per open element.
// They are unwrapped, so just the text remains.
TEST(DefinitionListsTest, DeepNestingDoesNotExhaustTheStack)
{
    QByteArray page = "<dl><dt>deep<dd>";
    for (int i = 0; i < 200000; ++i)
        page += "<span>";
    page += "bottom</dl>";
    EXPECT_EQ(entriesOf(page), (std::vector<PageEntry>{{"deep", "bottom"}}));
}

} // namespace
