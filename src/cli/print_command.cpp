#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "records/record_store.h"
#include "session/session.h"
#include "standard_streams.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace dexil {

// The print file of Print All, or of the named terms in the given order. A
// term no record has is reported and skipped; the others are still printed,
// and the exit status then says that something was missing.
int printCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("print needs --db FILE and --out FILE"));
    const QStringList terms = c.options.values(QStringLiteral("term"));
    Settings settings = c.settings;
    settings.PrintToFile = 1;
    try {
        Database database = Database::open(db);
        // Print All takes the set's keys in its own walk.
        RecordSet noteSet =
            database.openRecordSet(QStringLiteral("TPNote"), {}, Database::Keys::AtFirstUse);
        // The header names the glossary by its full path, as the window's does.
        const QString glossary = QFileInfo(db).absoluteFilePath();
        RecordPrinter printer(settings, c.clock, nullptr, &Session::title,
                              [glossary] { return glossary; });
        // The print file for the standard output is written whole first.
        const bool toOutput = isStandardStream(out);
        std::optional<QTemporaryDir> scratch;
        if (toOutput) {
            scratch.emplace();
            if (!scratch->isValid())
                return fail(c.err, QStringLiteral("No temporary folder for the print file: %1")
                                       .arg(scratch->errorString()));
        }
        const QString path = toOutput ? scratch->filePath(QStringLiteral("print.txt"))
                                      : QDir::current().absoluteFilePath(out);
        PrintJob job(printer, noteSet, path);
        const PrintResult result = terms.isEmpty() ? job.printAll() : job.printTerms(terms);
        for (const QString& term : result.missing)
            fail(c.err, QStringLiteral("no record has the short term \"%1\".").arg(term));
        if (result.error)
            return fail(c.err, result.error->text());
        if (!result.done())
            return fail(c.err, result.reason);
        if (toOutput) {
            if (const std::optional<QString> error = copyFileToDescriptor(path, c.files.out))
                return fail(c.err, QStringLiteral("The print file could not be written to the "
                                                  "standard output: %1.")
                                       .arg(*error));
        }
        return result.missing.isEmpty() ? ExitSuccess : ExitFailure;
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
}

} // namespace dexil
