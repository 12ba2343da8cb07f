#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "records/record_store.h"
#include "standard_streams.h"
#include "webimport/web_import.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

int importHtmlCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString in = c.options.value(QStringLiteral("in"));
    if (db.isEmpty() || in.isEmpty())
        return usageError(c.err, QStringLiteral("import-html needs --db FILE and --in FILE"));
    const bool dryRun = c.options.isSet(QStringLiteral("dry-run"));
    // A page on the standard input is read to its end into a file first.
    std::optional<QTemporaryDir> scratch;
    QString page = in;
    if (isStandardStream(in)) {
        scratch.emplace();
        if (!scratch->isValid())
            return fail(
                c.err,
                QStringLiteral("No temporary folder for the page: %1").arg(scratch->errorString()));
        // Named as the user named it, for the import's messages.
        page = scratch->filePath(QStringLiteral("-"));
        if (const std::optional<QString> error = copyDescriptorToFile(c.files.in, page))
            return fail(c.err,
                        QStringLiteral("The standard input could not be read: %1.").arg(*error));
    }
    WebImportResult result;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        result = dryRun ? previewWebPage(page, noteSet)
                        : importWebPage(page, database, noteSet, c.clock, c.settings.DefExpDays);
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    if (result.import.fileError)
        return fail(c.err, result.import.fileError->text());
    // A dry run lists each record it would store: the term, a tab, the definition.
    for (const PageEntry& entry : result.wouldStore)
        c.out << entry.term << '\t' << entry.definition << '\n';
    c.out << result.summary() << Qt::endl;
    for (const QString& line : result.problems())
        writeMessage(c.err, line);
    return result.complete() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
