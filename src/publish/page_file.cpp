#include "page_file.h"

#include "records/store_error.h"

#include <QDir>

namespace dexil {

namespace {
constexpr qsizetype FlushSize = 1 << 16;
}

PageFile::PageFile(const QString& path) : path_(path), file_(path), encoder_(QStringEncoder::Utf8)
{
    buffer_.reserve(FlushSize + 4096);
}

bool PageFile::open(QString* errorText)
{
    if (file_.open(QIODevice::WriteOnly))
        return true;
    *errorText = QStringLiteral("The page \"%1\" cannot be written: %2.")
                     .arg(QDir::toNativeSeparators(path_), file_.errorString());
    return false;
}

void PageFile::writeLine(QStringView line)
{
    // Encoded straight into the buffer: a page has a million lines or more.
    const qsizetype used = buffer_.size();
    buffer_.resize(used + line.size() * 3 + 2);
    char* end = encoder_.appendToBuffer(buffer_.data() + used, line);
    *end++ = '\r';
    *end++ = '\n';
    buffer_.resize(end - buffer_.constData());
    if (buffer_.size() >= FlushSize)
        flush();
}

void PageFile::flush()
{
    if (buffer_.isEmpty())
        return;
    if (file_.write(buffer_) != buffer_.size()) {
        throw StoreError(ErrorNumber::DiskError,
                         QStringLiteral("Writing the page \"%1\" failed: %2.")
                             .arg(QDir::toNativeSeparators(path_), file_.errorString()),
                         QStringLiteral("Dexil.Publish"));
    }
    buffer_.clear();
}

bool PageFile::commit(QString* errorText)
{
    try {
        flush();
    } catch (const StoreError& error) {
        file_.cancelWriting();
        *errorText = error.text();
        return false;
    }
    if (file_.commit())
        return true;
    *errorText = QStringLiteral("The page \"%1\" could not be saved: %2.")
                     .arg(QDir::toNativeSeparators(path_), file_.errorString());
    return false;
}

void PageFile::cancel()
{
    file_.cancelWriting();
    file_.commit();
}

QString publishPage(const QString& path, const Database& database, RecordSet& noteSet,
                    const PageOptions& options, const PageContext& context)
{
    PageFile file(path);
    QString errorText;
    if (!file.open(&errorText))
        return errorText;
    try {
        PageWriter(database, noteSet, options, context, file).writePage();
    } catch (const StoreError& error) {
        file.cancel();
        return error.text();
    }
    if (!file.commit(&errorText))
        return errorText;
    return QString();
}

} // namespace dexil
