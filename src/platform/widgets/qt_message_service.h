#pragma once

#include "platform/message_service.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace dexil {

// Message boxes titled with the program's title. The title is asked for at
// each message, so a title that changes (the open database's name, say) is
// always current.
//
// A box belongs to the window that raised it: the active window, or, while
// the program is not active, the window of the program that was active
// last. The window manager keeps the box above that window, and when the
// box closes that window is active again with the focus on the widget that
// had it, so what the user types next goes where it went before. A window
// that is already closing hands its boxes to the window it belongs to.
class QtMessageService final : public MessageService {
public:
    QtMessageService(QWidget* parent, std::function<QString()> title);
    QtMessageService(QWidget* parent, const QString& title);

    // The window boxes belong to when no window of the program has been
    // active yet (the main window); a window that is destroyed is
    // forgotten, and such boxes then have no parent.
    void setParent(QWidget* parent);

    void information(const QString& text) override;
    Answer question(const QString& text) override;
    Answer questionWithCancel(const QString& text, Answer defaultAnswer) override;

private:
    // The window the next box belongs to.
    QWidget* owner() const;
    void windowActivated(QWindow* window);

    QPointer<QWidget> parent_;
    std::function<QString()> title_;
    // The window of the program that was active last, other than a box.
    QPointer<QWidget> lastActive_;
    // Ends the watch on the active window with this service.
    QObject watch_;
};

} // namespace dexil
