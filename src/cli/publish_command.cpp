#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "platform/clock.h"
#include "publish/page_file.h"
#include "records/dates.h"
#include "records/record_store.h"
#include "session/session.h"

#include <QCommandLineParser>
#include <optional>

namespace dexil {

int publishCommand(Command& c)
{
    const QString db = c.options.value(QStringLiteral("db"));
    const QString out = c.options.value(QStringLiteral("out"));
    if (db.isEmpty() || out.isEmpty())
        return usageError(c.err, QStringLiteral("publish needs --db FILE and --out FILE"));
    try {
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const auto optionOr = [&c](const char* name, const QString& fallback) {
            return c.options.isSet(QString::fromLatin1(name))
                       ? c.options.value(QString::fromLatin1(name))
                       : fallback;
        };
        const PageOptions page{optionOr("title", QStringLiteral("Title")),
                               optionOr("bg", c.settings.BGColor.text()),
                               optionOr("text", c.settings.TextColor.text()),
                               c.options.isSet(QStringLiteral("by-category"))};
        const PageContext context{c.settings.BoldTerms, Session::title(),
                                  shortDate(c.clock.today()), noteSet.recordCount(), c.clock.now()};
        if (const std::optional<DexilError> error =
                publishPage(out, database, noteSet, page, context))
            return fail(c.err, error->text());
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    return ExitSuccess;
}

} // namespace dexil
