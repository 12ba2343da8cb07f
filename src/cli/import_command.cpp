#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "import/definition_import.h"
#include "records/record_store.h"

#include <QCommandLineParser>

namespace dexil {

int importCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString in = c.options.value(QStringLiteral("in"));
    if (db.isEmpty() || in.isEmpty())
        return usageError(c.err, QStringLiteral("import needs --db FILE and --in FILE"));
    ImportResult result;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        result = importDefinitionFile(in, database, noteSet, c.clock, c.settings.DefExpDays);
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    if (result.fileError)
        return fail(c.err, result.fileError->text());
    c.out << result.summary() << Qt::endl;
    for (const QString& line : result.problems())
        writeMessage(c.err, line);
    return result.complete() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
