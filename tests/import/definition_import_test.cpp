/*
 * Feeds small lists, given as raw bytes, through decoding, line splitting and importDefinitions,
 * and compares the entries, messages and lines that come out with expected ones. Bytes reach the
 * importer on two paths: decodeText turns the whole array into text for TextLines, while
 * EncodedLines takes the array as it is. Running the same samples through both holds them to the
 * same result. ListSink stands where a glossary would, collecting entries or refusing them with a
 * reason. The closing test compares isValidUtf8 with a table and with Qt's decoder.
 */
#include "import/definition_import.h"
#include "platform/text_cut.h"
#include "qt_printers.h"
#include "records/fields.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

using Entry = std::pair<QString, QString>;

// Keeps the entries in memory; a term too long for the glossary is refused.
class ListSink final : public RecordSink {
public:
    // The returned text is the reason for a refusal, which the importer lists beside the term in
    // ImportResult::skipped; std::nullopt means the entry was taken. A refused entry leaves no
    // trace in entries.
    std::optional<QString> store(const QString& term, const QString& definition) override
    {
        if (characterCount(term) > ShortDescMaxLength)
            return QStringLiteral("too long");
        entries.emplace_back(term, definition);
        return std::nullopt;
    }
    std::vector<Entry> entries;
};

struct Case {
    const char* name;
    // Made from a plain string literal, which QByteArray reads up to its first zero byte, so a row
    // here cannot hold UTF-16; those samples are built with an encoder or QByteArrayLiteral.
    QByteArray file;
    std::vector<Entry> entries;
};

std::vector<Entry> importBytes(const QByteArray& bytes, ImportResult* result = nullptr)
{
    TextLines lines(decodeText(bytes));
    ListSink sink;
    const ImportResult done = importDefinitions(lines, sink);
    if (result)
        *result = done;
    return sink.entries;
}

TEST(ImportDefinitions, StoresTheEntriesOfEachList)
{
    // A definition runs on over line ends, and each line end passed once it has begun adds one
    // space: "one\r\ntwo\r\nthree\r\n" before a DT line gives "one two three ". After the file's
    // last line nothing is added, so a final "y\n" gives "y". A tag other than bold keeps its "<"
    // and name but loses its ">". Before the first entry, /DL ends the import if it is the last
    // tag of its line; with a p tag after it the search goes on.
    const Case cases[] = {
        {"one-line entry before a DT line",
         "<DT>Term<DD>The definition.\r\n<DT>Next<DD>n",
         {{"Term", "The definition. "}, {"Next", "n"}}},
        {"tag names in any case, </dl> ends",
         "<dt>a<dd>one\r\n<DT>b<DD>two\r\n</dl>\r\n<DT>c<DD>after\r\n",
         {{"a", "one "}, {"b", "two "}}},
        {"bold kept, other tags without their bracket",
         "<DT><b>Word</b><DD>see <a href=x>here</a>\r\n<DT><i>Word</i><DD>x",
         {{"<b>Word</b>", "see <a href=xhere</a "}, {"<iWord</i", "x"}}},
        {"three-line definition",
         "<DT>T<DD>one\r\ntwo\r\nthree\r\n<DT>N<DD>n",
         {{"T", "one two three "}, {"N", "n"}}},
        {"two entries on one line",
         "<DT>A<DD>first<DT>B<DD>second\r\n<DT>N<DD>n",
         {{"A", "first"}, {"B", "second "}, {"N", "n"}}},
        {"DT right after DL", "<DL><DT>Term<DD>text", {{"Term", "text"}}},
        {"unclosed less-than", "<DT>T<DD>a < b", {{"T", "a < b"}}},
        // Without a ">" on its line a "<" starts no tag, not even one of the
        // list's own names.
        {"unclosed DD is text",
         "<DT>T <DD\r\nits text\r\n<DT>N<DD>n",
         {{"T <DD", "its text "}, {"N", "n"}}},
        {"unclosed DT starts no entry", "x <DT\r\n<DT>A<DD>y", {{"A", "y"}}},
        {"unclosed /DL ends nothing", "</DL\r\n<DT>A<DD>x </DL", {{"A", "x </DL"}}},
        {"/DL before an unclosed less-than is the line's last tag", "</DL> <\r\n<DT>A<DD>x", {}},
        {"text as written", "<DT> T &amp; U <DD>  x  ", {{" T &amp; U ", "  x  "}}},
        {"LF only", "<DT>A<DD>x\n<DT>B<DD>y\n", {{"A", "x "}, {"B", "y"}}},
        {"CR only", "<DT>A<DD>x\r<DT>B<DD>y\r", {{"A", "x "}, {"B", "y"}}},
        {"mixed line ends", "<DT>A<DD>x\r\ny\nz\r<DT>B<DD>w", {{"A", "x y z "}, {"B", "w"}}},
        {"empty lines inside a definition", "<DT>A<DD>x\n\ny", {{"A", "x  y"}}},
        {"last entry before </DL> on a later line",
         "<DL>\r\n<DT>A<DD>x\r\n<DT>B<DD>y\r\n</DL>\r\n",
         {{"A", "x "}, {"B", "y "}}},
        {"last entry ended by </DL> on its line", "<DT>A<DD>x</DL>", {{"A", "x"}}},
        {"nothing after </DL>", "<DT>A<DD>x</DL><DT>B<DD>y\r\n<DT>C<DD>z\r\n", {{"A", "x"}}},
        {"last entry at the end of the file", "<DT>A<DD>x\r\nmore", {{"A", "x more"}}},
        {"unclosed bold at a line's end",
         "<DT>T<DD>bold <b\r\nnext</B\r\n<DT>N<DD>n",
         {{"T", "bold <b next</B "}, {"N", "n"}}},
        {"term without DD on its line",
         "<DT>Lonely\r\nits text\r\n<DT>N<DD>n",
         {{"Lonely", "its text "}, {"N", "n"}}},
        {"term without DD on the last line", "<DT>Lonely", {{"Lonely", ""}}},
        {"term ended by </DL>", "<DT>A</DL>\r\n<DT>B<DD>y", {{"A", ""}}},
        {"no DT", "<p>hello</p>\r\n<DL></DL>\r\n", {}},
        {"</DL> as the last tag of a line before any entry", "</DL>\r\n<DT>A<DD>x", {}},
        {"</DL> not the last tag of its line", "</DL><p>\r\n<DT>A<DD>x", {{"A", "x"}}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF<DT>Caf\xC3\xA9<DD>\xE2\x82\xAC",
         {{"Caf\u00E9", "\u20AC"}}},
        {"Windows-1252", "<DT>Caf\xE9<DD>\x93q\x94 \x80", {{"Caf\u00E9", "\u201Cq\u201D \u20AC"}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importBytes(c.file), c.entries) << c.name;
}

TEST(ImportDefinitions, TakesTheRestOfALineOnceAfterAnUnclosedLessThanHoweverLongTheLine)
{
    // Each "<" of these lines once took the rest of the line again, so a
    // line of a few kilobytes made a definition of many megabytes.
    const struct {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"a<b repeated", QByteArray("a<b").repeated(4096)},
        {"<x repeated", QByteArray("<x").repeated(4096)},
        {"a run of < before the last character", QByteArray(16384, '<') + 'x'},
        {"closed tags before an unclosed run", "<i>" + QByteArray("a<b").repeated(4096)},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        QString expected = line;
        if (c.line.startsWith("<i>"))
            expected.remove(2, 1); // another tag keeps no ">"
        ImportResult result;
        // The long line is used three times: before any DT, where it must start no entry, then as
        // the first and second line of T's definition.
        const auto entries = importBytes(
            c.line + "\r\n<DT>T<DD>" + c.line + "\r\n" + c.line + "\r\n<DT>N<DD>n", &result);
        ASSERT_EQ(entries.size(), 2u) << c.name;
        EXPECT_EQ(entries[0].first, "T") << c.name;
        // Two copies of the line and one space for each of the two line ends: 12288 characters in
        // the first row make 2 * 12288 + 2 = 24578. Checking the size apart gives a failure a
        // readable number.
        EXPECT_EQ(entries[0].second.size(), 2 * expected.size() + 2) << c.name;
        // Compared without printing: a wrong text can be very long.
        EXPECT_TRUE(entries[0].second == expected + u' ' + expected + u' ') << c.name;
        EXPECT_EQ(entries[1], Entry("N", "n")) << c.name;
    }
}

// The text in UTF-16 of the given byte order, after its byte-order mark.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    // Without WriteBom the encoder emits no mark, and the mark is what tells the readers that the
    // bytes are UTF-16 and in which order.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

std::vector<Entry> importLines(LineSource& lines)
{
    ListSink sink;
    importDefinitions(lines, sink);
    return sink.entries;
}

TEST(ImportDefinitions, ReadsAUtf16ListByItsByteOrderMarkAsItsUtf8Equivalent)
{
    // U+0A0D is the sharpest sample: little endian it is stored as 0D 0A, the very bytes of a CR
    // LF, yet it must stay one character of the definition. U+0D0A does the same in big endian.
    const QString texts[] = {
        QStringLiteral(
            "<DL>\r\n<DT>Caf\u00E9<DD>\u20AC \U0001F600\r\nline two\n<DT>B<DD>x\r</DL>\r\n"),
        // A later byte-order mark is text; characters whose bytes hold a CR
        // or LF byte end no line.
        QStringLiteral("<DT>A<DD>\u010D\u0D00\u0A0D\u0D0A\u0A00\r\n\uFEFF<DT>B<DD>y"),
    };
    for (const QString& text : texts) {
        const QByteArray utf8 = "\xEF\xBB\xBF" + text.toUtf8();
        EncodedLines fromUtf8(utf8);
        const std::vector<Entry> expected = importLines(fromUtf8);
        // The UTF-8 run is the yardstick for the UTF-16 runs, so it has to yield real entries;
        // otherwise an empty result could match another empty result and the test would prove
        // nothing.
        ASSERT_GE(expected.size(), 2u) << text.toStdString();
        for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
            const QByteArray bytes = utf16(text, encoding);
            EncodedLines lines(bytes);
            EXPECT_EQ(importLines(lines), expected) << text.toStdString() << encoding;
            EXPECT_EQ(importBytes(bytes), expected) << text.toStdString() << encoding;
        }
    }
}

TEST(ImportDefinitions, SkipsAndNamesAnEntryTheSinkRefusesAndStoresTheOthers)
{
    const QString longTerm(51, u'x');
    ImportResult result;
    const auto entries = importBytes(
        "<DT>before<DD>1\r\n<DT>" + longTerm.toUtf8() + "<DD>2\r\n<DT>after<DD>3", &result);
    EXPECT_EQ(entries, (std::vector<Entry>{{"before", "1 "}, {"after", "3"}}));
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.skipped, (std::vector<SkippedEntry>{{longTerm, "too long"}}));
    EXPECT_FALSE(result.complete());
    // The counts are put in without adjusting the noun, so a single entry reads "1 records".
    EXPECT_EQ(result.message(),
              "Imported 2 records.\nNot imported, 1 records:\n\"" + longTerm + "\": too long");
}

TEST(ImportDefinitions, ReportsTheCountOfAListWithoutProblemsOnly)
{
    ImportResult result;
    importBytes("<DT>a<DD>1", &result);
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.message(), "Imported 1 records.");
}

// The loop ends on next's return value, not on an empty line: "\r\n" holds one empty line, for
// which next returns true.
QStringList allLines(LineSource& source)
{
    QStringList lines;
    QString line;
    while (source.next(line))
        lines << line;
    return lines;
}

TEST(LineSources, EndLinesAtCrCrLfOrLfWithNoEmptyLineAfterTheLast)
{
    // CR LF counts as one end but LF CR as two, so "a\n\r" gives "a" and an empty line. Samples
    // with zero bytes need QByteArrayLiteral, which keeps the full length. Literals are split
    // after a hex escape where the next character is a hex digit: "\xFE" joined to "a" would be
    // read as one longer escape.
    const struct {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"\r\n", {""}},
        {"a\rb\rc\nd\r\ne", {"a", "b", "c", "d", "e"}},
        {"\xEF\xBB\xBFx\r\ny", {"x", "y"}},
        // Only the file's first byte-order mark is skipped; a later one is text.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", {QStringLiteral("\uFEFFx")}},
        {"a\r\n\xEF\xBB\xBF"
         "b\r\xEF\xBB\xBF",
         {"a", QStringLiteral("\uFEFFb"), QStringLiteral("\uFEFF")}},
        // UTF-16 by its byte-order mark, little and big endian.
        {QByteArrayLiteral("\xFF\xFE"
                           "a\0\r\0\n\0b\0\r\0\r\0c\0\n\0"),
         {"a", "b", "", "c"}},
        {QByteArrayLiteral("\xFE\xFF"
                           "\0a\0\r\0\n\0b\0\n\0\n"),
         {"a", "b", ""}},
        {QByteArrayLiteral("\xFF\xFE"), {}},
        {QByteArrayLiteral("\xFF\xFE"
                           "\x3D\xD8\x00\xDE"),
         {QStringLiteral("\U0001F600")}},
        // Only a whole CR or LF unit ends a line, never a byte of another
        // character or two bytes that straddle two characters.
        {QByteArrayLiteral("\xFF\xFE"
                           "\x0D\x01\x00\x0D"
                           "a\x0D"
                           "\x00"
                           "b"),
         {QStringLiteral("\u010D\u0D00\u0D61\u6200")}},
        {QByteArrayLiteral("\xFE\xFF"
                           "\x01\x0D\x0D\x00"
                           "\x61\x00\x0D\x62"),
         {QStringLiteral("\u010D\u0D00\u6100\u0D62")}},
        // A later byte-order mark is text.
        {QByteArrayLiteral("\xFF\xFE"
                           "a\0\n\0\xFF\xFE"
                           "b\0"),
         {"a", QStringLiteral("\uFEFFb")}},
        // A surrogate without its partner and a byte left over are replaced.
        {QByteArrayLiteral("\xFF\xFE"
                           "\x00\xD8"
                           "x\0\n\0\x00\xDC\n\0"
                           "y"),
         {QStringLiteral("\uFFFDx"), QStringLiteral("\uFFFD"), QStringLiteral("\uFFFD")}},
    };
    for (const auto& c : cases) {
        TextLines text(decodeText(c.text));
        EXPECT_EQ(allLines(text), c.lines) << c.text.toStdString();
        EncodedLines bytes(c.text);
        EXPECT_EQ(allLines(bytes), c.lines) << c.text.toStdString();
    }
}

TEST(LineSources, ChooseOneEncodingForTheWholeFile)
{
    // A byte that is not UTF-8 late in the file makes every line Windows-1252,
    // the earlier ones too.
    const QByteArray mixed = "Caf\xC3\xA9\r\n" + QByteArray(100'000, 'x') + "\r\n\x93q\x94";
    EncodedLines lines(mixed);
    const QStringList read = allLines(lines);
    ASSERT_EQ(read.size(), 3);
    // C3 A9 would be one character in UTF-8; read as Windows-1252 it becomes the two characters
    // U+00C3 and U+00A9.
    EXPECT_EQ(read[0], "Caf\u00C3\u00A9");
    EXPECT_EQ(read[2], "\u201Cq\u201D");
    // The sample has no line end after its last line, so its three lines joined with LF are the
    // whole text again. decodeText leaves CR LF as it is, hence the replacement.
    EXPECT_EQ(read.join(u'\n'), decodeText(mixed).replace("\r\n", "\n"));
}

TEST(LineSources, AcceptOnlyWellFormedUtf8)
{
    // Several rows sit right at a limit: F4 8F BF BF is U+10FFFF, the last code point, and F4 90
    // 80 80 would be U+110000. C0 AF would spell U+002F in two bytes instead of one, and ED A0 80
    // would be U+D800.
    const struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII that runs past eight bytes", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC3", false},             // cut short
        {"abcdefgh\xE2\x82", false}, // cut short after an ASCII run
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong
        {"\xF0\x80\x80\xAF", false}, // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},         // a continuation byte alone
        {"\xE2\x28\xA1", false}, // a second byte that is no continuation
        {"\xE2\x82\x28", false}, // a third byte that is no continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
        // Agrees with Qt's own decoder.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // decode returns a proxy that converts when it is assigned to a QString; without this
        // variable nothing would be decoded and hasError would stay false. Stateless makes a
        // sequence cut short an error instead of a wait for more bytes.
        const QString decoded = decoder.decode(c.bytes);
        EXPECT_EQ(!decoder.hasError(), c.valid) << c.bytes.toHex().toStdString();
    }
}

} // namespace
