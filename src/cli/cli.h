#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <unistd.h>

namespace dexil {

class Clock;

// Exit statuses of dexil-cli.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// The descriptors that "-" names: what `import --in -` reads, and where
// `publish --out -` and `print --out -` write their bytes.
struct StandardFiles {
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
};

// Runs one dexil-cli command. `arguments` excludes the program name. Output
// goes to `out`, messages and usage to `err`; the result is the exit status.
// `programFolder` finds the program folder (its settings, the template), or
// gives "" when there is none; it is asked only when a command needs it.
// `files` are the descriptors "-" names.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock,
           const std::function<QString()>& programFolder, StandardFiles files = {});

} // namespace dexil
