#include "cli/cli.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const dexil::SystemClock clock;
    // Found once, when a command first needs it; what went wrong is told once.
    std::optional<QString> folder;
    const std::function<QString()> programFolder = [&folder, &err] {
        if (!folder) {
            const dexil::ProgramFolder found = dexil::programFolder(dexil::thisProgramLayout());
            if (!found.errorText.isEmpty())
                err << "dexil-cli: " << found.errorText << Qt::endl;
            folder = found.path;
        }
        return *folder;
    };
    return dexil::runCli(QCoreApplication::arguments().mid(1), out, err, clock, programFolder);
}
