#include "page_file.h"

#include "platform/dexil_error.h"
#include "platform/file_kind.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"

namespace dexil {

PageFile::PageFile(const QString& path) : file_(path) {}

bool PageFile::open(QString* errorText)
{
    if (file_.open())
        return true;
    *errorText = QStringLiteral("The page \"%1\" cannot be written: %2.")
                     .arg(shownPath(file_.path()), file_.errorString());
    return false;
}

void PageFile::writeLine(QStringView line)
{
    if (!file_.writeLine(line))
        failWrite();
}

void PageFile::writeUtf8Line(QByteArrayView line)
{
    if (!file_.writeUtf8Line(line))
        failWrite();
}

void PageFile::failWrite()
{
    throw DexilError(ErrorNumber::DiskError,
                     QStringLiteral("Writing the page \"%1\" failed: %2.")
                         .arg(shownPath(file_.path()), file_.errorString()),
                     QStringLiteral("Dexil.Publish"));
}

bool PageFile::commit(QString* errorText)
{
    if (file_.commit())
        return true;
    *errorText = QStringLiteral("The page \"%1\" could not be saved: %2.")
                     .arg(shownPath(file_.path()), file_.errorString());
    return false;
}

void PageFile::cancel()
{
    file_.cancel();
}

QString pageTargetProblem(const QString& path, const Database& database)
{
    // The page would be put in the glossary's place, and the glossary lost.
    if (sameFile(path, database.path()))
        return QStringLiteral("The page \"%1\" is the glossary itself; writing the page there "
                              "would destroy the glossary.")
            .arg(shownPath(path));
    if (const QString problem = outputTargetProblem(path, OutputTarget::TextFile);
        !problem.isEmpty())
        return QStringLiteral("The page \"%1\" cannot be written: %2.")
            .arg(shownPath(path), problem);
    return QString();
}

std::optional<DexilError> publishPage(const QString& path, const Database& database,
                                      RecordSet& noteSet, const PageOptions& options,
                                      const PageContext& context)
{
    const QString source = QStringLiteral("Dexil.Publish");
    if (const QString problem = pageTargetProblem(path, database); !problem.isEmpty())
        return DexilError(ErrorNumber::FileInUse, problem, source);
    PageFile file(path);
    QString errorText;
    if (!file.open(&errorText))
        return DexilError(ErrorNumber::DiskError, errorText, source);
    try {
        PageWriter(database, noteSet, options, context, file).writePage();
    } catch (const DexilError& error) {
        file.cancel();
        return error;
    }
    if (!file.commit(&errorText))
        return DexilError(ErrorNumber::DiskError, errorText, source);
    return std::nullopt;
}

} // namespace dexil
