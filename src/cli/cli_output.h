#pragma once

#include <QString>
#include <QTextStream>

namespace dexil {

// The one way dexil-cli speaks: every message on the error output carries the
// program's name, so a script's log says where it came from.

// Writes "dexil-cli: TEXT" and a line end to `err`; a text of several lines
// gives each its own "dexil-cli: ".
void writeMessage(QTextStream& err, const QString& text);

// Writes the message and gives the failure exit status.
int fail(QTextStream& err, const QString& text);

// Writes the message as one line, then "Try 'dexil-cli --help'.", and gives
// the usage exit status.
int usageError(QTextStream& err, const QString& text);

// Writes the usage text of every command (for --help, on the standard output).
void writeUsage(QTextStream& out);

// Writes "dexil-cli (Dexil) VERSION" (for --version, on the standard output).
void writeVersion(QTextStream& out);

} // namespace dexil
