#pragma once

#include <QString>
#include <QTextStream>

class QCommandLineParser;

namespace dexil {

// dexil-cli new --name NAME: what File > New does, from the template in the
// current folder. "Done creating file NAME" goes to `out`; a refusal or
// failure to `err`, and an existing file is never replaced. `usageError`
// reports a missing --name on `err` and gives the usage exit status.
int runNewCommand(const QCommandLineParser& options, QTextStream& out, QTextStream& err,
                  int (*usageError)(QTextStream& err, const QString& text));

} // namespace dexil
