/*
 * Publishes a glossary as a page from the command line. The options are checked first, so a
 * missing file name or an unknown style ends the command before the glossary is opened. The
 * glossary, the page's options and its context then go to publishPage, which writes a file: the
 * one named by --out or, for the standard output, a temporary one that is copied there once
 * complete. The report and the failures go to the error output, so the standard output carries
 * nothing but the page.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "platform/clock.h"
#include "platform/text_cut.h"
#include "publish/page_file.h"
#include "publish/page_style.h"
#include "publish/publish_report.h"
#include "records/dates.h"
#include "records/record_store.h"
#include "session/session.h"
#include "standard_streams.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

int publishCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("publish needs --db FILE and --out FILE"));
    // The settings' style unless one is given.
    PageStyle style = pageStyleSetting(c.settings.PageStyle);
    if (c.options.isSet(QStringLiteral("style"))) {
        const QString name = c.options.value(QStringLiteral("style"));
        const std::optional<PageStyle> given = parsePageStyle(name);
        if (!given)
            return usageError(
                c.err, QStringLiteral("--style is designed or modern, not \"%1\"").arg(name));
        style = *given;
    }
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        // What counts is whether the option was given, not whether it has text: --title "" gives
        // an empty title, while no --title at all gives "Title".
        const auto optionOr = [&c](const char* name, const QString& fallback) {
            return c.options.isSet(QString::fromLatin1(name))
                       ? c.options.value(QString::fromLatin1(name))
                       : fallback;
        };
        // The title box of the publish dialog holds no more.
        const PageOptions page{
            cutToCharacters(optionOr("title", QStringLiteral("Title")), PageOptions::TitleLength),
            optionOr("bg", c.settings.BGColor.text()),
            optionOr("text", c.settings.TextColor.text()),
            c.options.isSet(QStringLiteral("by-category"))};
        const PageContext context{c.settings.BoldTerms, Session::title(),
                                  shortDate(c.clock.today()), noteSet.recordCount(), c.clock.now()};
        // The page for the standard output is written whole first, so that a
        // failure midway sends nothing.
        const bool toOutput = isStandardStream(out);
        // Declared outside the block that fills it because QTemporaryDir deletes its folder when
        // destroyed: the folder has to last until the page in it has been copied below.
        std::optional<QTemporaryDir> scratch;
        if (toOutput) {
            scratch.emplace();
            if (!scratch->isValid())
                return fail(c.err, QStringLiteral("No temporary folder for the page: %1")
                                       .arg(scratch->errorString()));
        }
        const QString path = toOutput ? scratch->filePath(QStringLiteral("page.htm")) : out;
        PublishReport published;
        // publishPage hands its error back as a value, while a DexilError thrown by the other
        // steps goes to the catch below; both end in the same call of fail.
        if (const std::optional<DexilError> error =
                publishPage(path, database, noteSet, page, context, &published, style))
            return fail(c.err, error->text());
        if (toOutput) {
            if (const std::optional<QString> error = copyFileToDescriptor(path, c.files.out))
                return fail(c.err, QStringLiteral("The page could not be written to the standard "
                                                  "output: %1.")
                                       .arg(*error));
        }
        // What the page holds and what it left out.
        writeMessage(c.err, formatPublishReport(published));
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
