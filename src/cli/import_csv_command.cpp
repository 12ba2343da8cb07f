/*
 * Imports the rows of a CSV file as records, with the same steps as the definition list import:
 * check options, copy standard input to a file, open the database, import, report. Unlike that
 * import, it passes neither the clock nor the expiry days on. The result object carries all that
 * is reported after the try block.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "csv/csv_import.h"
#include "records/record_store.h"
#include "standard_streams.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

int importCsvCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString in = c.options.value(QStringLiteral("in"));
    if (db.isEmpty() || in.isEmpty())
        return usageError(c.err, QStringLiteral("import-csv needs --db FILE and --in FILE"));
    // The standard input is read to its end first; the import then reads it
    // as it reads a file.
    std::optional<QTemporaryDir> scratch;
    QString file = in;
    if (isStandardStream(in)) {
        scratch.emplace();
        if (!scratch->isValid())
            return fail(c.err, QStringLiteral("No temporary folder for the CSV file: %1")
                                   .arg(scratch->errorString()));
        // Named as the user named it, for the import's messages.
        file = scratch->filePath(QStringLiteral("-"));
        // A failed read returns before the database is opened, so a partly read input stores
        // nothing.
        if (const std::optional<QString> error = copyDescriptorToFile(c.files.in, file))
            return fail(c.err,
                        QStringLiteral("The standard input could not be read: %1.").arg(*error));
    }
    CsvImportResult result;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        result = importCsvFile(file, database, noteSet);
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    // A file error ends the command with its own message alone; the summary and the problem lines
    // are skipped.
    if (result.fileError)
        return fail(c.err, result.fileError->text());
    c.out << result.summary() << Qt::endl;
    for (const QString& line : result.problemLines())
        writeMessage(c.err, line);
    // Decided by the whole result, so status 1 can follow a printed summary.
    return result.complete() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
