/*
 * Opens the glossary named by --db and prints its record count; a missing option gives the usage
 * status, and a DexilError from the database the failure status.
 */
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
        const Database database = Database::open(db);
        c.out << database.recordCount() << " records" << Qt::endl;
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
