#pragma once

#include <QStringList>
#include <QTextStream>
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
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock,
           StandardFiles files = {});

} // namespace dexil
