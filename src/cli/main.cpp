#include "cli/cli.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Unbuffered below the text stream's own buffer, so that a failed write
    // is seen with its reason.
    QFile standardOutput;
    standardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                        QFileDevice::DontCloseHandle);
    QTextStream out(&standardOutput);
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
    int status =
        dexil::runCli(QCoreApplication::arguments().mid(1), out, err, clock, programFolder);
    // What went to the standard output as text (a count, the import's
    // summary) must have got there too.
    out.flush();
    if (standardOutput.error() != QFileDevice::NoError && status == dexil::ExitSuccess) {
        err << "dexil-cli: The standard output could not be written: "
            << standardOutput.errorString() << ".\n";
        err.flush();
        status = dexil::ExitFailure;
    }
    return status;
}
