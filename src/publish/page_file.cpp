/*
 * Publishes a page to disk: the target is checked, the file opened, the page written through it by
 * the writer of the chosen style, and the result committed. PageFile turns a failed step of its
 * LineFile into a DexilError, returned by open() and commit() but thrown by the write methods,
 * whose callers get no result to test. publishPage catches what is thrown, so its caller sees a
 * DexilError only as a return value.
 */
#include "page_file.h"

#include "modern_page_writer.h"
#include "new_badge.h"
#include "platform/dexil_error.h"
#include "platform/file_kind.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"

#include <QFileInfo>
#include <QLocale>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Publish");

} // namespace

PageFile::PageFile(const QString& path) : file_(path) {}

std::optional<DexilError> PageFile::open()
{
    if (file_.open())
        return std::nullopt;
    // Both texts go into one arg() call, which fills the places in a single pass: a "%2" within
    // the path stays as it is, where chained calls would replace it.
    return DexilError(ErrorNumber::DiskError,
                      QStringLiteral("The page \"%1\" cannot be written: %2.")
                          .arg(shownPath(file_.path()), file_.errorString()),
                      Source);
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

void PageFile::writeUtf8Lines(QByteArrayView lines)
{
    if (!file_.writeUtf8Lines(lines))
        failWrite();
}

std::unique_ptr<SpillFile> PageFile::spill() const
{
    // The absolute folder is taken from the page's path, so a bare "page.html" puts the temporary
    // file in the current directory.
    return std::make_unique<SpillFile>(
        QFileInfo(file_.path()).absolutePath(),
        QStringLiteral("Writing the page \"%1\" failed: ").arg(shownPath(file_.path())), Source);
}

void PageFile::failWrite()
{
    // The error text is read here, before the exception reaches publishPage and the file is
    // cancelled.
    throw DexilError(ErrorNumber::DiskError,
                     QStringLiteral("Writing the page \"%1\" failed: %2.")
                         .arg(shownPath(file_.path()), file_.errorString()),
                     Source);
}

std::optional<DexilError> PageFile::commit()
{
    if (file_.commit())
        return std::nullopt;
    return DexilError(ErrorNumber::DiskError,
                      QStringLiteral("The page \"%1\" could not be saved: %2.")
                          .arg(shownPath(file_.path()), file_.errorString()),
                      Source);
}

void PageFile::cancel()
{
    file_.cancel();
}

// The glossary itself is tested first, so that the user reads what would be lost and not the
// general reason given for other targets.
std::optional<DexilError> pageTargetProblem(const QString& path, const Database& database)
{
    const auto refused = [](const QString& text) {
        return DexilError(ErrorNumber::FileInUse, text, Source);
    };
    // The page would be put in the glossary's place, and the glossary lost.
    if (sameFile(path, database.path()))
        return refused(QStringLiteral("The page \"%1\" is the glossary itself; writing the page "
                                      "there would destroy the glossary.")
                           .arg(shownPath(path)));
    if (const std::optional<QString> problem = outputTargetProblem(path, OutputTarget::TextFile))
        return refused(QStringLiteral("The page \"%1\" cannot be written: %2.")
                           .arg(shownPath(path), *problem));
    return std::nullopt;
}

std::optional<DexilError> publishPage(const QString& path, const Database& database,
                                      RecordSet& noteSet, const PageOptions& options,
                                      const PageContext& context, PublishReport* report,
                                      PageStyle style)
{
    // Checked before the file is opened, so a refused target has nothing written beside it.
    if (std::optional<DexilError> refused = pageTargetProblem(path, database))
        return refused;
    PageFile file(path);
    if (std::optional<DexilError> failure = file.open())
        return failure;
    try {
        if (style == PageStyle::Modern) {
            // The writer lives only in this block: it holds the file as its sink and is gone
            // before the file is committed or, after an exception, cancelled.
            ModernPageWriter writer(database, noteSet, options, context, file,
                                    pageLanguage(QLocale()));
            writer.writePage();
            // Copied only once writePage() has returned, so an error thrown while writing leaves
            // the caller's report as it was; a failed commit comes later and finds it filled.
            if (report)
                *report = writer.report();
        } else {
            PageWriter writer(database, noteSet, options, context, file);
            writer.writePage();
            if (report)
                *report = writer.report();
        }
    } catch (const DexilError& error) {
        file.cancel();
        return error;
    }
    if (const std::optional<DexilError> failure = file.commit())
        return failure;
    // The page is whole and in place, and reads without its badge (a term
    // marked new then shows a missing picture): a badge that cannot be
    // written does not turn the publish into a failure.
    if (style == PageStyle::Designed)
        placeNewBadge(path);
    return std::nullopt;
}

} // namespace dexil
