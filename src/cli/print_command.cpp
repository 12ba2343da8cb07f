#include "app/app_context.h"
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "print/record_printer.h"
#include "records/record_store.h"

#include <QCommandLineParser>
#include <QDir>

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
    ErrorOutputMessages messages(c.err);
    bool missing = false;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        RecordPrinter printer(settings, messages, c.clock, nullptr, &AppContext::title,
                              [db] { return db; });
        if (!printer.openPrintFile(QDir::current().absoluteFilePath(out)))
            return ExitFailure;
        printer.Print_Header();
        if (terms.isEmpty()) {
            // The set opens on its first record, or at its end when empty.
            for (; !noteSet.atEnd(); noteSet.moveNext())
                printer.Print_Record(noteSet);
        }
        for (const QString& term : terms) {
            noteSet.findFirst(u"ShortDesc", term);
            if (noteSet.noMatch()) {
                fail(c.err, QStringLiteral("no record has the short term \"%1\".").arg(term));
                missing = true;
                continue;
            }
            printer.Print_Record(noteSet);
        }
        if (!printer.endJob())
            return ExitFailure;
    } catch (const StoreError& error) {
        // The printer, gone with the stack, has dropped the job: no half file.
        return fail(c.err, error.text());
    }
    return missing ? ExitFailure : ExitSuccess;
}

} // namespace dexil
