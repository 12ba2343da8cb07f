#include "csv_writer.h"

#include "platform/file_kind.h"
#include "platform/save_file.h"

#include <algorithm>

namespace dexil {

namespace {
constexpr qsizetype FlushSize = 1 << 16;

bool needsQuotes(QStringView field)
{
    return std::any_of(field.begin(), field.end(), [](QChar c) {
        return c == u',' || c == u';' || c == u'"' || c == u'\r' || c == u'\n';
    });
}
} // namespace

void appendCsvField(QByteArray& out, QStringView field)
{
    if (!needsQuotes(field)) {
        out += field.toUtf8();
        return;
    }
    out += '"';
    out += field.toUtf8().replace('"', "\"\"");
    out += '"';
}

void appendCsvRecord(QByteArray& out, std::span<const QString> fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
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
    return buffer_.size() < FlushSize || flush();
}

bool CsvWriter::flush()
{
    if (buffer_.isEmpty())
        return true;
    const bool written = writeAll(file_, buffer_);
    buffer_.resize(0);
    return written;
}

bool CsvWriter::commit()
{
    if (!flush()) {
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
    file_.cancelWriting();
    file_.commit();
}

} // namespace dexil
