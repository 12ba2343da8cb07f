#pragma once

#include "platform/message_service.h"

#include <QString>
#include <QTextStream>

namespace dexil {

// The one way dexil-cli speaks: every message on the error output carries the
// program's name, so a script's log says where it came from.

// Writes "dexil-cli: TEXT" and a line end to `err`.
void writeMessage(QTextStream& err, const QString& text);

// Writes the message and gives the failure exit status.
int fail(QTextStream& err, const QString& text);

// Writes the message, a blank line and the usage, and gives the usage exit status.
int usageError(QTextStream& err, const QString& text);

// Writes the usage text (for --help, on the standard output).
void writeUsage(QTextStream& out);

// dexil-cli has no message boxes: what they would say goes to the error
// output as a message, and every question is answered No.
class ErrorOutputMessages final : public MessageService {
public:
    explicit ErrorOutputMessages(QTextStream& err) : err_(err) {}
    void information(const QString& text) override { writeMessage(err_, text); }
    Answer question(const QString& text) override
    {
        information(text);
        return Answer::No;
    }

private:
    QTextStream& err_;
};

} // namespace dexil
