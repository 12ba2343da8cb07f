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

    // Asks a question that may also be called off: Yes, No or Cancel. Enter
    // answers `defaultAnswer` and Esc answers Cancel; the caller gives as the
    // default the answer that loses nothing.
    virtual Answer questionWithCancel(const QString& text, Answer defaultAnswer) = 0;
};

} // namespace dexil
