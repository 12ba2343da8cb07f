#include "new_command.h"

#include "cli.h"
#include "records/new_glossary.h"

#include <QCommandLineParser>
#include <QDir>

namespace dexil {

int runNewCommand(const QCommandLineParser& options, QTextStream& out, QTextStream& err,
                  int (*usageError)(QTextStream& err, const QString& text))
{
    if (!options.isSet(QStringLiteral("name")))
        return usageError(err, QStringLiteral("new needs --name NAME"));
    const QString name = options.value(QStringLiteral("name"));
    try {
        // Without a window nobody can be asked, so nothing is replaced.
        createGlossary(QDir::current(), name, QString(), ExistingTarget::Refuse);
    } catch (const StoreError& error) {
        err << "dexil-cli: " << error.text() << Qt::endl;
        return ExitFailure;
    }
    out << "Done creating file " << name << Qt::endl;
    return ExitSuccess;
}

} // namespace dexil
