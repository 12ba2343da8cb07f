#include "import_command.h"

#include "cli.h"
#include "import/definition_import.h"
#include "records/record_store.h"

#include <QCommandLineParser>

namespace dexil {

int runImportCommand(const QCommandLineParser& options, int defExpDays, const Clock& clock,
                     QTextStream& out, QTextStream& err,
                     int (*usageError)(QTextStream& err, const QString& text))
{
    const QString db = options.value(QStringLiteral("db"));
    const QString in = options.value(QStringLiteral("in"));
    if (db.isEmpty() || in.isEmpty())
        return usageError(err, QStringLiteral("import needs --db FILE and --in FILE"));
    ImportResult result;
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        result = importDefinitionFile(in, database, noteSet, clock, defExpDays);
    } catch (const StoreError& error) {
        err << "dexil-cli: " << error.text() << Qt::endl;
        return ExitFailure;
    }
    if (!result.fileError.isEmpty()) {
        err << "dexil-cli: " << result.fileError << Qt::endl;
        return ExitFailure;
    }
    out << result.summary() << Qt::endl;
    for (const QString& line : result.problems())
        err << "dexil-cli: " << line << Qt::endl;
    return result.complete() ? ExitSuccess : ExitFailure;
}

} // namespace dexil
