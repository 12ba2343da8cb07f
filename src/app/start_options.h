#pragma once

#include <QString>
#include <QStringList>

namespace dexil {

// What `dexil` was asked to do on its command line.
struct StartOptions {
    enum class Action {
        Run,     // start the window
        Help,    // print the usage and end
        Version, // print the name and version and end
        Refused, // print `text` on the error output and end with status 2
    };
    Action action = Action::Run;
    // The glossary to open instead of the last one, absolute; empty for none.
    QString file;
    // The usage, the version line, or why the command line was refused.
    QString text;
};

// Reads the command line of `dexil` (the program's name first), before
// anything of Qt is built, so that --help and --version work without a
// display. A relative FILE names a file of `currentFolder`. Qt's own
// options (-platform NAME, -style NAME, ...) are left for QApplication.
StartOptions parseStartOptions(const QStringList& arguments, const QString& currentFolder);

} // namespace dexil
