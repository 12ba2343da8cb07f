/*
 * Counts what a page would publish and prints the report, writing no page.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "platform/clock.h"
#include "publish/publish_report.h"
#include "records/record_store.h"

#include <QCommandLineParser>

namespace dexil {

int checkCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    if (db.isEmpty())
        return usageError(c.err, QStringLiteral("check needs --db FILE"));
    const bool list = c.options.isSet(QStringLiteral("list"));
    // Opening and counting share one try, so a DexilError from either becomes a message and a
    // failure status. The list flag goes to both counting and formatting.
    try {
        const Database database = Database::open(db);
        c.out << formatPublishReport(countPublishing(database, c.clock.now(), list), list)
              << Qt::endl;
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
