#pragma once

#include <QString>
#include <QTextStream>

class QCommandLineParser;

namespace dexil {

class Clock;

// dexil-cli import --db FILE --in FILE: what the import of the main window
// stores, with the expiry days of the settings. "Imported N records." goes
// to `out`; skipped entries and failures to `err`, and any of them makes
// the exit status a failure. `usageError` reports missing options.
int runImportCommand(const QCommandLineParser& options, int defExpDays, const Clock& clock,
                     QTextStream& out, QTextStream& err,
                     int (*usageError)(QTextStream& err, const QString& text));

} // namespace dexil
