/*
 * Opens the glossary, has the database mark its unreviewed records and prints the summary; a
 * DexilError from either step becomes a message on the error output and the failure status.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "records/publish_marks.h"
#include "records/record_store.h"

#include <QCommandLineParser>

namespace dexil {

int markPublishCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    if (db.isEmpty())
        return usageError(c.err, QStringLiteral("mark-publish needs --db FILE"));
    try {
        Database database = Database::open(db);
        c.out << markedToPublishSummary(database.markUnreviewedToPublish()) << Qt::endl;
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
