/*
 * Checks that CSV text is parsed into the same records however the input is cut into blocks.
 * BytesSource feeds bytes from memory to a CsvReader, and one table of cases runs through both
 * forms of next(), the one that yields text and the one that yields byte views, at several block
 * sizes. The later tests cover the limit on a record's length and CsvFileSource, which has told a
 * file's encoding by the time a reader is put on it.
 */
#include "csv/csv_reader.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

// Bytes handed out a few at a time, so records and line ends cross blocks.
class BytesSource final : public ByteSource {
public:
    explicit BytesSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // The count is capped at what is left, so the last block may be short and a read after it
    // returns 0, which marks the end. Five bytes read three at a time come as 3, 2, 0.
    qint64 read(char* into, qint64 length) override
    {
        const qint64 n = std::min<qint64>(length, bytes_.size() - at_);
        std::memcpy(into, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

struct Row {
    qint64 line;
    std::vector<QString> fields;
    QString problem; // "" for none
};

struct ReaderCase {
    const char* name;
    QByteArray input;
    // What the reader must settle on; it is not compared for a case without rows.
    char separator;
    std::vector<Row> rows;
};

// The separator is asked for after the last record, because the reader finds it out from the input
// itself. The source is declared before the reader, so it is destroyed after it.
std::vector<Row> readAll(const QByteArray& input, qsizetype blockSize, char* separator = nullptr)
{
    BytesSource source(input);
    CsvReader reader(source, blockSize);
    std::vector<Row> rows;
    CsvRecord record;
    while (reader.next(record))
        rows.push_back({record.line, record.fields, record.problem.value_or(QString())});
    if (separator)
        *separator = reader.separator();
    return rows;
}

// EXPECT_EQ on two vectors of rows needs this, and finds it because Row lives in the same
// namespace.
bool operator==(const Row& a, const Row& b)
{
    return a.line == b.line && a.fields == b.fields && a.problem == b.problem;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << "line " << row.line << " [";
    // The angle brackets keep an empty field visible: a blank line prints as [<>], a record
    // without fields as [].
    for (const QString& f : row.fields)
        *os << '<' << f.toStdString() << '>';
    *os << "] " << row.problem.toStdString();
}

// Must stay above Cases, whose rows copy it: objects at namespace scope are initialised in the
// order they are written.
const QString NotClosed = QStringLiteral("a quoted field is not closed.");

// A literal becomes a QByteArray up to its first NUL, so an input holding one would need an
// explicit length. The byte order mark stands in a literal of its own before "a,b" because a hex
// escape takes in every hex digit after it, and the "a" would join \xBF. Rows with a problem still
// carry their fields: "x"y,2 gives xy and 2 beside the message.
const ReaderCase Cases[] = {
    {"PlainFieldsWithLf",
     "a,b,c\n1,2,3\n",
     ',',
     {{1, {"a", "b", "c"}, ""}, {2, {"1", "2", "3"}, ""}}},
    {"CrLfAndNoFinalLineEnd", "a,b\r\n1,2", ',', {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
    {"LoneCrEndsARecord", "a,b\r1,2\r", ',', {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
    {"QuotedSeparatorsQuotesAndLineBreaks",
     "h,i\r\n\"x,y\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",\"lf\nonly\"\r\nnext,1\r\n",
     ',',
     {{1, {"h", "i"}, ""},
      {2, {"x,y", "say \"hi\""}, ""},
      {3, {"two\r\nlines", "lf\nonly"}, ""},
      {6, {"next", "1"}, ""}}},
    {"EmptyFieldsAndQuotedEmpty",
     "a,b,c\n,\"\",\n",
     ',',
     {{1, {"a", "b", "c"}, ""}, {2, {"", "", ""}, ""}}},
    {"ByteOrderMarkIsSkipped",
     "\xEF\xBB\xBF"
     "a,b\n\xC3\xA9,\xE2\x82\xAC\n",
     ',',
     {{1, {"a", "b"}, ""},
      {2, {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC")}, ""}}},
    {"SemicolonsFromTheHeaderLine",
     "\xEF\xBB\xBFShortDesc;Note830\r\nt;\"1,5; or 2\"\r\n",
     ';',
     {{1, {"ShortDesc", "Note830"}, ""}, {2, {"t", "1,5; or 2"}, ""}}},
    {"CommasWinATie", "a;b,c\n", ',', {{1, {"a;b", "c"}, ""}}},
    {"SemicolonsInsideQuotesDoNotCount", "\"a;b;c\",d\n", ',', {{1, {"a;b;c", "d"}, ""}}},
    {"UnterminatedQuoteAtTheEnd",
     "a,b\n1,\"open\nstill open\n",
     ',',
     {{1, {"a", "b"}, ""}, {2, {"1", "open\nstill open\n"}, NotClosed}}},
    {"TextAfterAClosingQuote",
     "a,b\n\"x\"y,2\n3,4\n",
     ',',
     {{1, {"a", "b"}, ""},
      {2, {"xy", "2"}, "text follows the closing quote of a field."},
      {3, {"3", "4"}, ""}}},
    {"NotUtf8",
     "a\n\xE9t\xE9\nok\n",
     ',',
     {{1, {"a"}, ""},
      {2, {QString::fromUtf8("\xEF\xBF\xBDt\xEF\xBF\xBD")}, "the text is not UTF-8."},
      {3, {"ok"}, ""}}},
    {"AQuoteInsideAnUnquotedFieldIsText",
     "a,b\n5\" tall,x\n",
     ',',
     {{1, {"a", "b"}, ""}, {2, {"5\" tall", "x"}, ""}}},
    {"BlankLineIsOneEmptyField", "a\n\nb\n", ',', {{1, {"a"}, ""}, {2, {""}, ""}, {3, {"b"}, ""}}},
    {"EmptyInput", "", ',', {}},
    // Unquoted in place: the text after each doubled quote moves up, across
    // the blocks and into the fields after it.
    {"DoubledQuotesAcrossBlocks",
     "h,i,j\r\n\"a\"\"b\"\"c\",\"\"\"\",d\r\n\"x\"\"\",y\"z,\"\"\r\n",
     ',',
     {{1, {"h", "i", "j"}, ""}, {2, {"a\"b\"c", "\"", "d"}, ""}, {3, {"x\"", "y\"z", ""}, ""}}},
    {"RecordsLongerThanABlock",
     "abcdefghijklmnopqrst,\"ABCDEFGHIJ\"\"KLMNOP\",uvw\r\n12345678901234567890,\"x\r\ny\",z\r\n",
     ',',
     {{1, {"abcdefghijklmnopqrst", "ABCDEFGHIJ\"KLMNOP", "uvw"}, ""},
      {2, {"12345678901234567890", "x\r\ny", "z"}, ""}}},
    {"TextAfterAClosingQuoteJoinsTheField",
     "a,b\n\"ab\"cd,\"e\"\"\"f\ng,h\n",
     ',',
     {{1, {"a", "b"}, ""},
      {2, {"abcd", "e\"f"}, "text follows the closing quote of a field."},
      {3, {"g", "h"}, ""}}},
    {"AByteOrderMarkInsideIsDroppedFromItsField",
     "a,b\n\xEF\xBB\xBFx,y\xEF\xBB\xBF\n",
     ',',
     {{1, {"a", "b"}, ""}, {2, {"x", QString::fromUtf8("y\xEF\xBB\xBF")}, ""}}},
    {"CrAtTheEndOfTheText", "a\r\nb\r", ',', {{1, {"a"}, ""}, {2, {"b"}, ""}}},
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsTheRecordsWhateverTheBlockSize)
{
    const ReaderCase& c = GetParam();
    // Blocks of one byte split every CR LF, doubled quote and multi-byte character; 2, 3 and 7
    // move the cuts to other places in the same input.
    for (qsizetype block :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), CsvReader::DefaultBlockSize}) {
        // Zero is no case's separator, so a value that was never filled in fails the comparison.
        char separator = 0;
        EXPECT_EQ(readAll(c.input, block, &separator), c.rows) << "block " << block;
        // Empty input has no header line to tell a separator from.
        if (!c.rows.empty()) {
            EXPECT_EQ(separator, c.separator) << "block " << block;
        }
    }
}

// The rows as bytes are the same rows: each field, decoded, is the field
// the text form gives, and it holds until the next row is read.
TEST_P(ReaderTable, ReadsTheSameRowsAsBytes)
{
    const ReaderCase& c = GetParam();
    for (qsizetype block :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), CsvReader::DefaultBlockSize}) {
        BytesSource source(c.input);
        CsvReader reader(source, block);
        std::vector<Row> rows;
        CsvRow row;
        while (reader.next(row)) {
            // The fields of a CsvRow are views, so they are decoded into strings of their own
            // before the next call to next().
            Row decoded{row.line, {}, row.problem.value_or(QString())};
            for (const QByteArrayView field : row.fields) {
                // A new decoder for each field drops a mark at the start of that field, as the
                // text form does. Stateless makes it finish at the end of the field: the last byte
                // of \xE9t\xE9 opens a sequence that never comes, and turns into a replacement
                // character instead of being held back for more input.
                QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
                decoded.fields.push_back(decoder.decode(field));
            }
            rows.push_back(decoded);
        }
        EXPECT_EQ(rows, c.rows) << "block " << block;
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderTable, ::testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CsvReader, ARecordLongerThanTheLimitStopsTheReading)
{
    BytesSource source("a\n\"" + QByteArray(100, 'x') + "\"\n");
    // The limit is 50: the first record has one character and passes, the second has 100 between
    // its quotes. Blocks of 16 bring it in piece by piece.
    CsvReader reader(source, 16, 50);
    CsvRecord record;
    ASSERT_TRUE(reader.next(record));
    try {
        reader.next(record);
        // Reached only when next() returned; an exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "no error";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::InvalidFormat);
        // The message names the line on which the overlong record starts.
        EXPECT_TRUE(error.text().startsWith("Line 2: ")) << error.text().toStdString();
    }
}

// A file is read in one encoding, told from all of it: UTF-8 when every
// byte of it is, Windows-1252 (as spreadsheet programs write by default)
// otherwise, however the blocks of the first reading fall.
TEST(CsvFileSource, TellsTheEncodingOfTheWholeFile)
{
    using Encoding = CsvFileSource::Encoding;
    // The file decides as a whole: in the second case 43 plain ASCII bytes come before the first
    // accent, and still the answer is Windows-1252. A \xC3 with nothing after it is an unfinished
    // UTF-8 sequence, so that file is Windows-1252 too and the byte reads as Ã.
    const struct {
        const char* name;
        QByteArray bytes;
        Encoding encoding;
        std::vector<Row> rows;
    } cases[] = {
        {"Windows1252Accents",
         "ShortDesc,Note830\r\nCaf\xE9,\x93quoted\x94 \x80 5 na\xEFve\r\n",
         Encoding::Windows1252,
         {{1, {"ShortDesc", "Note830"}, ""},
          {2, {QString::fromUtf8("Café"), QString::fromUtf8("“quoted” € 5 naïve")}, ""}}},
        {"Windows1252OnlyOnTheLastLine",
         "a\n" + QByteArray(40, 'x') + "\n\xE9t\xE9\n",
         Encoding::Windows1252,
         {{1, {"a"}, ""}, {2, {QString(40, u'x')}, ""}, {3, {QString::fromUtf8("été")}, ""}}},
        {"Utf8AcrossTheBlocks",
         "a\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n",
         Encoding::Utf8,
         {{1, {"a"}, ""}, {2, {QString::fromUtf8("été € 😀")}, ""}}},
        {"Utf8WithItsMark",
         "\xEF\xBB\xBF\xC3\xA9\n",
         Encoding::Utf8,
         {{1, {QString::fromUtf8("é")}, ""}}},
        {"AMarkBeforeWindows1252IsDropped",
         "\xEF\xBB\xBF\xE9\n",
         Encoding::Windows1252,
         {{1, {QString::fromUtf8("é")}, ""}}},
        {"ASequenceCutShortAtTheEnd",
         "a\xC3",
         Encoding::Windows1252,
         {{1, {QString::fromUtf8("aÃ")}, ""}}},
        {"HalfAMarkAlone", "\xEF\xBB", Encoding::Windows1252, {{1, {QString::fromUtf8("ï»")}, ""}}},
    };
    const test::TempFolder folder;
    for (const auto& c : cases) {
        const QString path = folder.write(QString::fromLatin1(c.name), c.bytes);
        for (qsizetype block :
             {qsizetype(1), qsizetype(2), qsizetype(5), CsvReader::DefaultBlockSize}) {
            CsvFileSource source(path, block);
            ASSERT_FALSE(source.failure()) << c.name;
            // Compared before any reader exists, so the constructor alone must have settled it.
            EXPECT_EQ(source.encoding(), c.encoding) << c.name << " block " << block;
            // The reader is not told the encoding and reports text that is not UTF-8, so rows
            // without a problem show that the source hands out Windows-1252 text already recoded.
            CsvReader reader(source, block);
            std::vector<Row> rows;
            CsvRecord record;
            while (reader.next(record))
                rows.push_back({record.line, record.fields, record.problem.value_or(QString())});
            EXPECT_EQ(rows, c.rows) << c.name << " block " << block;
        }
    }
}

TEST(CsvFileSource, AFileThatCannotBeOpenedIsAFailure)
{
    const test::TempFolder folder;
    CsvFileSource source(folder.file("missing.csv"));
    // Must be an ASSERT, because the next check dereferences the failure.
    ASSERT_TRUE(source.failure());
    EXPECT_TRUE(source.failure()->text().contains("missing.csv"))
        << source.failure()->text().toStdString();
}

} // namespace
