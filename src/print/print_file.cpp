#include "print_file.h"

#include "platform/dexil_error.h"

#include <QDir>
#include <QFileInfo>

namespace dexil {

PrintFile::PrintFile(const QString& path) : file_(path) {}

bool PrintFile::open(QString* errorText)
{
    const QFileInfo info(file_.path());
    if (!info.absoluteDir().exists()) {
        *errorText =
            QStringLiteral(
                "The print file \"%1\" cannot be created: the folder \"%2\" does not exist.")
                .arg(QDir::toNativeSeparators(file_.path()),
                     QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    // A folder, a FIFO, a device or a database there is refused with what it is.
    if (file_.open())
        return true;
    *errorText = QStringLiteral("The print file \"%1\" cannot be created: %2.")
                     .arg(QDir::toNativeSeparators(file_.path()), file_.errorString());
    return false;
}

void PrintFile::printLine(QStringView line)
{
    if (!file_.writeLine(line)) {
        throw DexilError(ErrorNumber::DiskError,
                         QStringLiteral("Writing the print file \"%1\" failed: %2.")
                             .arg(QDir::toNativeSeparators(file_.path()), file_.errorString()),
                         QStringLiteral("Dexil.Print"));
    }
}

bool PrintFile::endJob(QString* errorText)
{
    if (file_.commit())
        return true;
    *errorText = QStringLiteral("The print file \"%1\" could not be saved: %2.")
                     .arg(QDir::toNativeSeparators(file_.path()), file_.errorString());
    return false;
}

void PrintFile::abortJob()
{
    file_.cancel();
}

} // namespace dexil
