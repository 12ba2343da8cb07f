/*
 * Encodes fields as comma-separated UTF-8 records ended by CR LF and saves them to a file. The
 * append functions work on a plain byte array and quote a field only when it needs it; CsvWriter
 * gathers their output in buffer_ and hands it to the file in larger pieces. open() comes first,
 * and either commit() or cancel() ends the writing.
 */
#include "csv_writer.h"

#include "platform/file_kind.h"
#include "platform/save_file.h"

#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstring>

namespace dexil {

namespace {
constexpr qsizetype FlushSize = 1 << 16;

bool needsQuotes(QStringView field)
{
    // A semicolon calls for quotes although commas separate the fields: a lone header field a;b;c
    // left bare would show CsvReader two semicolons and no comma, and be read as three fields.
    return std::any_of(field.begin(), field.end(), [](QChar c) {
        return c == u',' || c == u';' || c == u'"' || c == u'\r' || c == u'\n';
    });
}
} // namespace

void appendCsvField(QByteArray& out, QStringView field)
{
    const bool quoted = needsQuotes(field);
    // Encoded straight onto the end of `out`: at most three bytes for each
    // UTF-16 unit, and the two quotes around it.
    const qsizetype textAt = out.size() + (quoted ? 1 : 0);
    out.resize(textAt + field.size() * 3 + 1);
    if (quoted)
        out[textAt - 1] = '"';
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype length =
        encoder.appendToBuffer(out.data() + textAt, field) - (out.constData() + textAt);
    qsizetype end = textAt + length;
    if (quoted) {
        // Counting bytes is enough: in UTF-8 the value of a quote never occurs inside a longer
        // sequence.
        const qsizetype quotes = std::count(out.constData() + textAt, out.constData() + end, '"');
        if (quotes > 0) {
            out.resize(end + quotes + 1);
            // Each quote doubled, from the end backwards, in place.
            char* const base = out.data() + textAt;
            char* from = base + length;
            char* to = from + quotes;
            // Going backwards, writes land only on bytes already read. For a"b, b goes from 2 to
            // 3, the quote fills 2 and 1, and a stays at 0.
            while (from > base) {
                *--to = *--from;
                if (*from == '"')
                    *--to = '"';
            }
            end += quotes;
        }
        out[end++] = '"';
    }
    out.resize(end);
}

namespace {

// The bytes that call for quotes around a field.
constexpr std::array<bool, 256> QuoteMarks = [] {
    std::array<bool, 256> marks{};
    for (const unsigned char c : {',', ';', '"', '\r', '\n'})
        marks[c] = true;
    return marks;
}();

} // namespace

void appendCsvField(QByteArray& out, QByteArrayView utf8Field)
{
    const char* from = utf8Field.data();
    const char* const end = from + utf8Field.size();
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    if (std::none_of(from, end, [](char c) { return QuoteMarks[static_cast<unsigned char>(c)]; })) {
        out.append(utf8Field);
        return;
    }
    out += '"';
    // The text between quotes goes in whole, each quote doubled.
    while (from < end) {
        const auto* quote =
            static_cast<const char*>(std::memchr(from, '"', std::size_t(end - from)));
        if (!quote) {
            out.append(from, end - from);
            break;
        }
        // Takes the quote along with the text before it, then adds its twin.
        out.append(from, quote + 1 - from);
        out += '"';
        from = quote + 1;
    }
    out += '"';
}

namespace {
template <class Text> void appendFields(QByteArray& out, std::span<const Text> fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}
} // namespace

void appendCsvRecord(QByteArray& out, std::span<const QString> fields)
{
    appendFields(out, fields);
}

void appendCsvRecord(QByteArray& out, std::span<const std::string> utf8Fields)
{
    appendFields(out, utf8Fields);
}

CsvWriter::CsvWriter(const QString& path) : path_(path), file_(path)
{
    buffer_.reserve(FlushSize + 4096);
}

bool CsvWriter::open()
{
    error_ = outputTargetProblem(path_, OutputTarget::TextFile).value_or(QString());
    if (!error_.isEmpty())
        return false;
    return openForSaving(file_);
}

bool CsvWriter::writeRecord(std::span<const QString> fields)
{
    appendCsvRecord(buffer_, fields);
    // True may only mean buffered: a write error can show up at a later record or in commit().
    return buffer_.size() < FlushSize || flush();
}

bool CsvWriter::writeRecord(std::span<const std::string> utf8Fields)
{
    appendCsvRecord(buffer_, utf8Fields);
    return buffer_.size() < FlushSize || flush();
}

bool CsvWriter::writeRecords(QByteArrayView records)
{
    buffer_.append(records);
    return buffer_.size() < FlushSize || flush();
}

bool CsvWriter::flush()
{
    if (buffer_.isEmpty())
        return true;
    const bool written = writeAll(file_, buffer_);
    if (written)
        writeback_.written(file_, buffer_.size());
    // Emptied after a failure too, so those bytes are not tried again; the allocated room is kept.
    buffer_.resize(0);
    return written;
}

bool CsvWriter::commit()
{
    if (!flush()) {
        // Copied before cancel() works on the file again.
        error_ = file_.errorString();
        cancel();
        return false;
    }
    // Looked at again: the name may have been given to something else
    // while the file was written.
    error_ = outputTargetProblem(path_, OutputTarget::TextFile).value_or(QString());
    if (!error_.isEmpty()) {
        cancel();
        return false;
    }
    return file_.commit();
}

void CsvWriter::cancel()
{
    buffer_.resize(0);
    // cancelWriting() has to come before commit(), which would otherwise put the unfinished file
    // in place.
    file_.cancelWriting();
    file_.commit();
}

} // namespace dexil
