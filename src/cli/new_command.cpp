/*
 * Creates a new glossary in the current folder from the program folder's template, and confirms it
 * by name.
 */
#include "cli.h"
#include "cli_output.h"
#include "command.h"
#include "records/new_glossary.h"

#include <QCommandLineParser>
#include <QDir>

namespace dexil {

int newCommand(Command& c)
{
    // Tests presence, not content: an empty --name value goes on to createGlossary.
    if (!c.options.isSet(QStringLiteral("name")))
        return usageError(c.err, QStringLiteral("new needs --name NAME"));
    const QString name = c.options.value(QStringLiteral("name"));
    try {
        // Without a window nobody can be asked, so nothing is replaced.
        const QString programFolder = c.programFolder();
        // QDir takes an empty path as the current folder, so without this test the template would
        // be sought there.
        if (programFolder.isEmpty())
            return fail(c.err, QStringLiteral("There is no program folder, so the template "
                                              "database cannot be found."));
        createGlossary(QDir(programFolder), QDir::current(), name, QString(),
                       ExistingTarget::Refuse);
    } catch (const DexilError& error) {
        return fail(c.err, error.text());
    }
    c.out << "Done creating file " << name << Qt::endl;
    return ExitSuccess;
}

} // namespace dexil
