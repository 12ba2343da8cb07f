#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace dexil {

class Clock;

// Exit statuses of dexil-cli.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// Runs one dexil-cli command. `arguments` excludes the program name. Output
// goes to `out`, messages and usage to `err`; the result is the exit status.
// `programFolder` finds the program folder (its settings, the template), or
// gives "" when there is none; it is asked only when a command needs it.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock,
           const std::function<QString()>& programFolder);

} // namespace dexil
