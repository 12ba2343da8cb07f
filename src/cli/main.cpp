#include "cli/cli.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const dexil::SystemClock clock;
    return dexil::runCli(QCoreApplication::arguments().mid(1), out, err, clock);
}
