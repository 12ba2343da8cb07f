#pragma once

#include "platform/widgets/twips_frame.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace dexil {

// The message window: shows a text without blocking the main window, for
// work that runs for a while and then reports. Its OK button can be
// disabled while the work runs, and closes (unloads) the window.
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

    void cmdOK_Click();

private:
    TwipsFrame frame_;
    QLabel* lblMsg = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace dexil
