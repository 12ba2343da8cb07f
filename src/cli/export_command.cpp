/*
 * Exports a glossary's records to a CSV file, or through a temporary file to the descriptor that
 * "-" names. Control runs from the option check to opening the database, the export, and then the
 * copy when one is needed. The report filled during the export is read last and decides between
 * success and failure.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "csv/csv_export.h"
#include "records/record_store.h"
#include "standard_streams.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

int exportCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("export needs --db FILE and --out FILE"));
    CsvExportReport report;
    try {
        const Database database = Database::open(db);
        // The file for the standard output is written whole first, so that a
        // failure midway sends nothing.
        const bool toOutput = isStandardStream(out);
        // Declared outside the if because QTemporaryDir removes its folder when destroyed, and the
        // copy below still reads from it. For a named file it stays empty and no folder is made.
        std::optional<QTemporaryDir> scratch;
        if (toOutput) {
            scratch.emplace();
            if (!scratch->isValid())
                return fail(c.err, QStringLiteral("No temporary folder for the CSV file: %1")
                                       .arg(scratch->errorString()));
        }
        const QString path = toOutput ? scratch->filePath(QStringLiteral("export.csv")) : out;
        if (const std::optional<DexilError> error = exportCsvFile(path, database, &report))
            return fail(c.err, error->text());
        if (toOutput) {
            if (const std::optional<QString> error = copyFileToDescriptor(path, c.files.out))
                return fail(c.err, QStringLiteral("The CSV file could not be written to the "
                                                  "standard output: %1.")
                                       .arg(*error));
        }
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    // The file is written; a value written empty is still a failure to say.
    for (const QString& line : report.unreadable)
        writeMessage(c.err, line);
    // A caller can get status 1 here although the output was delivered, so that status alone does
    // not mean there is no file.
    return report.unreadable.isEmpty() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
