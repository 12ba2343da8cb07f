#pragma once

#include "platform/widgets/twips_frame.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace dexil {

class Session;

// The about box: the program's name and version, a contact line and what
// the program does. It does not block the main window.
class frmAbout final : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(Session& app, QWidget* parent = nullptr);
    frmAbout(const frmAbout&) = delete;
    frmAbout& operator=(const frmAbout&) = delete;
    ~frmAbout() override;

    // Runs each time the box becomes the active window: shows the title and
    // centres the title, the contact line and OK across the window.
    void formActivate();
    void cmdOKClick();

    // The outer frame, in twips.
    const TwipsFrame& frame() const { return frame_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    Session& app_;
    TwipsFrame frame_;

    QLabel* lblTitle = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace dexil
