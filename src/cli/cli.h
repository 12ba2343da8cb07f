#pragma once

#include <QStringList>
#include <QTextStream>

namespace dexil {

class Clock;

// Exit statuses of dexil-cli.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// Runs one dexil-cli command. `arguments` excludes the program name. Output
// goes to `out`, messages and usage to `err`; the result is the exit status.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock);

} // namespace dexil
