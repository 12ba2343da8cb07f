#pragma once

#include "platform/widgets/twips_frame.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace dexil {

// The message window: shows a text without blocking the main window, for
// work that runs for a while and then reports. Its OK button can be
// disabled while the work runs, and closes (unloads) the window; Enter and
// Esc do what it does. A text longer than the window scrolls, and the
// window can be resized: the text takes the room and the OK button stays
// inside it.
class frmMsg final : public QWidget {
    Q_OBJECT

public:
    explicit frmMsg(QWidget* parent = nullptr);
    frmMsg(const frmMsg&) = delete;
    frmMsg& operator=(const frmMsg&) = delete;
    ~frmMsg() override;

    // Makes the message label visible and shows `text` in it.
    void setMessage(const QString& text);
    QString message() const;
    void setOKEnabled(bool enabled);

    void cmdOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Puts the text and the button in the window's client area as it is now.
    void formResize();

    TwipsFrame frame_;
    QScrollArea* scrMsg = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace dexil
