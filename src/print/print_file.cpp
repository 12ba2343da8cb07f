/*
 * Turns the outcomes of a line file into errors that name the print file and the cause. A job runs
 * from open() through the lines to endJob(), which commits them, or abortJob(), which cancels
 * them. Opening and ending return their failure, while a failed line throws, since printing a line
 * returns nothing.
 */
#include "print_file.h"

#include "platform/dexil_error.h"

#include <QDir>
#include <QFileInfo>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Print");

DexilError fileFailure(const QString& text)
{
    return DexilError(ErrorNumber::DiskError, text, Source);
}

} // namespace

PrintFile::PrintFile(const QString& path) : file_(path) {}

std::optional<DexilError> PrintFile::open()
{
    // Checked first so that a missing folder is named in the message.
    const QFileInfo info(file_.path());
    if (!info.absoluteDir().exists()) {
        // Both paths go into one arg() call: chained calls would replace a "%2" that occurs in the
        // first path.
        return fileFailure(
            QStringLiteral(
                "The print file \"%1\" cannot be created: the folder \"%2\" does not exist.")
                .arg(QDir::toNativeSeparators(file_.path()),
                     QDir::toNativeSeparators(info.absolutePath())));
    }
    // A folder, a FIFO, a device or a database there is refused with what it is.
    if (file_.open())
        return std::nullopt;
    return fileFailure(QStringLiteral("The print file \"%1\" cannot be created: %2.")
                           .arg(QDir::toNativeSeparators(file_.path()), file_.errorString()));
}

void PrintFile::printLine(QStringView line)
{
    if (!file_.writeLine(line))
        throwWriteFailure();
}

void PrintFile::printUtf8Lines(QByteArrayView lines)
{
    if (!file_.writeUtf8Lines(lines))
        throwWriteFailure();
}

// Called right after the failed write, so errorString() still tells of that write.
void PrintFile::throwWriteFailure() const
{
    throw DexilError(ErrorNumber::DiskError,
                     QStringLiteral("Writing the print file \"%1\" failed: %2.")
                         .arg(QDir::toNativeSeparators(file_.path()), file_.errorString()),
                     Source);
}

std::optional<DexilError> PrintFile::endJob()
{
    // Lines written without an error are not yet a finished print file; the commit can still fail,
    // and that is reported here.
    if (file_.commit())
        return std::nullopt;
    return fileFailure(QStringLiteral("The print file \"%1\" could not be saved: %2.")
                           .arg(QDir::toNativeSeparators(file_.path()), file_.errorString()));
}

void PrintFile::abortJob()
{
    file_.cancel();
}

} // namespace dexil
