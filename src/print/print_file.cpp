#include "print_file.h"

#include "records/store_error.h"

#include <QDir>
#include <QFileInfo>

namespace dexil {

namespace {
// Lines are gathered and written in blocks: a report has a line or ten per record.
constexpr qsizetype FlushSize = 1 << 16;
} // namespace

PrintFile::PrintFile(const QString& path) : path_(path), file_(path), encoder_(QStringEncoder::Utf8)
{
    buffer_.reserve(FlushSize + 4096);
}

bool PrintFile::open(QString* errorText)
{
    const QFileInfo info(path_);
    if (!info.absoluteDir().exists()) {
        *errorText =
            QStringLiteral(
                "The print file \"%1\" cannot be created: the folder \"%2\" does not exist.")
                .arg(QDir::toNativeSeparators(path_),
                     QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    if (info.isDir()) {
        *errorText = QStringLiteral("The print file \"%1\" cannot be created: it is a folder.")
                         .arg(QDir::toNativeSeparators(path_));
        return false;
    }
    if (file_.open(QIODevice::WriteOnly))
        return true;
    *errorText = QStringLiteral("The print file \"%1\" cannot be created: %2.")
                     .arg(QDir::toNativeSeparators(path_), file_.errorString());
    return false;
}

void PrintFile::printLine(QStringView line)
{
    // Encoded straight into the buffer: Print All writes a line or ten per record.
    const qsizetype used = buffer_.size();
    buffer_.resize(used + line.size() * 3 + 2);
    char* end = encoder_.appendToBuffer(buffer_.data() + used, line);
    *end++ = '\r';
    *end++ = '\n';
    buffer_.resize(end - buffer_.constData());
    if (buffer_.size() >= FlushSize)
        flush();
}

void PrintFile::flush()
{
    if (buffer_.isEmpty())
        return;
    if (file_.write(buffer_) != buffer_.size()) {
        throw StoreError(ErrorNumber::DiskError,
                         QStringLiteral("Writing the print file \"%1\" failed: %2.")
                             .arg(QDir::toNativeSeparators(path_), file_.errorString()),
                         QStringLiteral("Dexil.Print"));
    }
    buffer_.resize(0); // keeps the capacity for the next block
}

bool PrintFile::endJob(QString* errorText)
{
    try {
        flush();
    } catch (const StoreError& error) {
        file_.cancelWriting();
        file_.commit();
        *errorText = error.text();
        return false;
    }
    if (file_.commit())
        return true;
    *errorText = QStringLiteral("The print file \"%1\" could not be saved: %2.")
                     .arg(QDir::toNativeSeparators(path_), file_.errorString());
    return false;
}

void PrintFile::abortJob()
{
    buffer_.resize(0);
    file_.cancelWriting();
    file_.commit();
}

} // namespace dexil
