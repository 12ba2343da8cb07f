#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dexil {

class Session;

// The new-database dialog: asks for a name and copies the template in the
// current folder to that name + ".mdb" (and its lock file, when the
// template has one). It does not block the main window, which goes on with
// the glossary it has open; that glossary is never replaced.
class frmCreate final : public QDialog {
    Q_OBJECT

public:
    explicit frmCreate(Session& app, QWidget* parent = nullptr);
    frmCreate(const frmCreate&) = delete;
    frmCreate& operator=(const frmCreate&) = delete;
    ~frmCreate() override;

    // Makes the new database and closes, or tells why not and stays open.
    void cmdOKClick();
    void cmdCancelClick();

private:
    void createControls();
    void tell(const QString& text);

    Session& app_;

    QLabel* Label1 = nullptr;
    QLineEdit* txtNewName = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace dexil
