#pragma once

#include "platform/message_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace dexil {

// Message boxes over a parent window, titled with the program's title. The
// title is asked for at each message, so a title that changes (the open
// database's name, say) is always current.
class QtMessageService final : public MessageService {
public:
    QtMessageService(QWidget* parent, std::function<QString()> title);
    QtMessageService(QWidget* parent, const QString& title);

    // The window the boxes belong to; a window that is destroyed is
    // forgotten, and the boxes then have no parent.
    void setParent(QWidget* parent);

    void information(const QString& text) override;
    Answer question(const QString& text) override;

private:
    QPointer<QWidget> parent_;
    std::function<QString()> title_;
};

} // namespace dexil
