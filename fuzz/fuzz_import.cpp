// The definition-list import: the input is a file's bytes. The line loop
// and the scanners must end, and every term and definition must be made of
// the input's characters, in their order, each taken at most once; the only
// addition allowed is the blank that joins the lines of a definition. So
// all that is stored is never longer than the text and its line ends. The
// same text in UTF-16 of either byte order, or in UTF-8, with its
// byte-order mark, gives the same lines and the same entries.

#include "fuzz_check.h"
#include "import/definition_import.h"
#include "import/dl_scanner.h"
#include "import/text_lines.h"

#include <QStringEncoder>
#include <algorithm>
#include <bitset>
#include <vector>

using namespace dexil;

namespace {

struct Entry {
    QString term;
    QString definition;
    friend bool operator==(const Entry&, const Entry&) = default;
};

class RecordingSink final : public RecordSink {
public:
    std::optional<QString> store(const QString& term, const QString& definition) override
    {
        entries.push_back({term, definition});
        // Some entries are refused, as a store refuses a term too long.
        if (term.size() > 50)
            return QStringLiteral("too long");
        return std::nullopt;
    }
    std::vector<Entry> entries;
};

std::vector<QString> allLines(LineSource& source)
{
    std::vector<QString> lines;
    QString line;
    while (source.next(line))
        lines.push_back(line);
    return lines;
}

std::vector<QString> linesOf(const QString& text)
{
    TextLines source(text);
    return allLines(source);
}

// A line ends at CR, CR LF or LF; no empty line follows a last line end.
std::vector<QString> expectedLines(const QString& text)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        lines.push_back(text.mid(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.mid(start));
    return lines;
}

std::vector<Entry> importedEntries(LineSource& source)
{
    RecordingSink sink;
    importDefinitions(source, sink);
    return sink.entries;
}

// The text in another encoding, after that encoding's byte-order mark.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Every character is one of the input's, or a blank.
bool madeOf(const QString& text, const QString& input)
{
    std::bitset<0x10000> present;
    for (QChar c : input)
        present.set(c.unicode());
    return std::all_of(text.cbegin(), text.cend(),
                       [&](QChar c) { return c == u' ' || present.test(c.unicode()); });
}

// The scanners one line at a time, from every "<" and from the start.
void checkScanners(const QString& line)
{
    const QStringView s(line);
    for (qsizetype open = line.indexOf(u'<'); open >= 0; open = line.indexOf(u'<', open + 1)) {
        qsizetype pos = open + 1;
        const ScannedTag scanned = scanTag(pos, s);
        const QString& tag = scanned.name;
        const bool done = scanned.closed;
        FUZZ_CHECK(!tag.contains(u'<') && !tag.contains(u'>'));
        FUZZ_CHECK(fuzz::isSubsequence(tag, line.mid(open + 1)));
        if (done) {
            FUZZ_CHECK(line.at(pos - 2) == u'>' && pos - 2 > open);
            FUZZ_CHECK(line.indexOf(u'>', open) == pos - 2);
        } else {
            FUZZ_CHECK(pos == open + 2 && !line.mid(open).contains(u'>'));
        }
    }

    for (const QString& stop : {QStringLiteral("DT"), QStringLiteral("DD"), QStringLiteral("B")}) {
        qsizetype pos = 1;
        const ScannedText scanned = scanText(pos, s, stop);
        const QString& text = scanned.text;
        const bool done = scanned.stopMet;
        FUZZ_CHECK(madeOf(text, line), fuzz::shown(text));
        FUZZ_CHECK(fuzz::isSubsequence(text, line), fuzz::shown(text));
        FUZZ_CHECK(pos >= 1 && pos <= line.size() + 1);
        FUZZ_CHECK(done == (pos != 1));
    }

    qsizetype pos = 1;
    QString text;
    const int met = collectText(pos, s, text, {u"DD", u"/DL"});
    FUZZ_CHECK(met >= -1 && met <= 1);
    FUZZ_CHECK(madeOf(text, line), fuzz::shown(text));
    FUZZ_CHECK(fuzz::isSubsequence(text, line), fuzz::shown(text));
    FUZZ_CHECK(pos >= 1 && pos <= line.size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = decodeText(bytes);

    const std::vector<QString> lines = linesOf(text);
    FUZZ_CHECK(lines == expectedLines(text));
    // A file is read a line at a time from its bytes: the same lines as the
    // whole text decoded at once.
    {
        EncodedLines fromBytes(bytes);
        FUZZ_CHECK(allLines(fromBytes) == lines);
    }
    QString joined;
    for (const QString& line : lines) {
        checkScanners(line);
        joined += line;
        joined += u' ';
    }

    TextLines source(text);
    RecordingSink sink;
    const ImportResult result = importDefinitions(source, sink);

    // All the entries, in order, come from the lines in order, the lines
    // joined by one blank.
    QString output;
    qsizetype openings = 0;
    for (const Entry& entry : sink.entries) {
        output += entry.term;
        output += entry.definition;
    }
    for (const QString& line : lines)
        openings += line.count(u'<');
    FUZZ_CHECK(madeOf(output, text), fuzz::shown(output));
    FUZZ_CHECK(
        output.size() <= joined.size(),
        QStringLiteral("%1 characters stored from %2").arg(output.size()).arg(joined.size()));
    FUZZ_CHECK(fuzz::isSubsequence(output, joined), fuzz::shown(output));
    FUZZ_CHECK(qsizetype(sink.entries.size()) <= openings);
    FUZZ_CHECK(result.stored + qint64(result.skipped.size()) == qint64(sink.entries.size()));
    FUZZ_CHECK(!result.storeFailure && !result.fileError);

    // The text of any encoding is the same list. The decoded text holds no
    // surrogate without its partner, so each of these encodes all of it.
    for (const auto encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf8}) {
        const QByteArray other = encoded(text, encoding);
        EncodedLines otherLines(other);
        FUZZ_CHECK(allLines(otherLines) == lines);
        EncodedLines otherEntries(other);
        FUZZ_CHECK(importedEntries(otherEntries) == sink.entries);
    }
    return 0;
}
