#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "records/record_store.h"

#include <QCommandLineParser>

namespace dexil {

int countCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    if (db.isEmpty())
        return usageError(c.err, QStringLiteral("count needs --db FILE"));
    try {
        Database database = Database::open(db);
        const RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        c.out << noteSet.recordCount() << " records" << Qt::endl;
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
