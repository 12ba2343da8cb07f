#include "cli/cli.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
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
    int status = dexil::runCli(QCoreApplication::arguments().mid(1), out, err, clock);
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
