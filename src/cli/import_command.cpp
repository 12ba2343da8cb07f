/*
 * Imports a definition list into the records of a glossary and reports the outcome. Standard input
 * is first copied to a temporary file, so the import itself always works from a path. The database
 * is opened only after that copy succeeds, and the result then supplies the summary, the messages
 * and the exit status.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "import/definition_import.h"
#include "records/record_store.h"
#include "standard_streams.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

int importCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString in = c.options.value(QStringLiteral("in"));
    if (db.isEmpty() || in.isEmpty())
        return usageError(c.err, QStringLiteral("import needs --db FILE and --in FILE"));
    // The list on the standard input is read to its end first; the import
    // then reads it as it reads a file.
    std::optional<QTemporaryDir> scratch;
    // The path the import opens: `in` itself, or the copy inside `scratch`, which must therefore
    // live until the import has returned.
    QString list = in;
    if (isStandardStream(in)) {
        scratch.emplace();
        if (!scratch->isValid())
            return fail(
                c.err,
                QStringLiteral("No temporary folder for the list: %1").arg(scratch->errorString()));
        // Named as the user named it, for the import's messages.
        list = scratch->filePath(QStringLiteral("-"));
        if (const std::optional<QString> error = copyDescriptorToFile(c.files.in, list))
            return fail(c.err,
                        QStringLiteral("The standard input could not be read: %1.").arg(*error));
    }
    ImportResult result;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        result = importDefinitionFile(list, database, noteSet, c.clock, c.settings.DefExpDays);
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    // Tested before the summary, so a file error puts no record count on the output.
    if (result.fileError)
        return fail(c.err, result.fileError->text());
    // Qt::endl flushes, so the summary is out before the first problem line is written to the
    // other stream.
    c.out << result.summary() << Qt::endl;
    for (const QString& line : result.problems())
        writeMessage(c.err, line);
    return result.complete() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
