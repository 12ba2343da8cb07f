#pragma once

#include <QString>

namespace dexil {

enum class Answer { Yes, No, Cancel };

// Messages to the user. The window title is the implementation's business,
// so callers pass only the text.
class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows a message with an OK button and waits until it is closed.
    virtual void information(const QString& text) = 0;

    // Asks a yes/no question; No is the default button, so a stray Enter
    // never confirms anything.
    virtual Answer question(const QString& text) = 0;

    // Asks a question that may also be called off: Yes, No or Cancel. Yes is
    // the default button and Esc answers Cancel, so neither a stray Enter
    // nor Esc loses what the question protects.
    virtual Answer questionWithCancel(const QString& text) = 0;
};

} // namespace dexil
