#pragma once

#include "platform/widgets/twips_frame.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dexil {

class Session;

// The preferences dialog: printing and publishing preferences, filled from
// the settings when it opens. OK stores them in the settings; Save also
// writes the settings file; Cancel and the close box store nothing. It
// does not block the main window. Its place comes from the settings, in
// twips, and moving it changes no setting.
class frmPrefs final : public QDialog {
    Q_OBJECT

public:
    // `saveSettings` writes the settings file (the main window knows its own
    // geometry and the open glossary).
    frmPrefs(Session& app, std::function<void()> saveSettings, QWidget* parent = nullptr);
    frmPrefs(const frmPrefs&) = delete;
    frmPrefs& operator=(const frmPrefs&) = delete;
    ~frmPrefs() override;

    // Fills the controls from the settings and places the dialog.
    void formLoad();
    void chkPrintToFileClick();
    // A colour picked from either list: warns when both colours are equal.
    void colourPicked();
    void cmdOKClick();
    void cmdSaveClick();
    void cmdCancelClick();

    // The outer frame, in twips.
    const TwipsFrame& frame() const { return frame_; }

private:
    void createControls();
    // Stores the controls' values in the settings in their fixed order. A
    // Default Expire Days text that cannot be stored ends it there: the user
    // is told, the later settings stay as they were, and the result is false.
    bool storeValues();

    Session& app_;
    std::function<void()> saveSettings_;
    TwipsFrame frame_;

    QCheckBox* chkSmall = nullptr;
    QCheckBox* chkPrintToFile = nullptr;
    QLineEdit* txtFilename = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtDefExpDays = nullptr;
    QCheckBox* chkBoldTerms = nullptr;
    QButtonGroup* listStyle_ = nullptr;
    QRadioButton* optNumbered = nullptr;
    QRadioButton* optUnnumbered = nullptr;
    QRadioButton* optDefinition = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cbxBGColor = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cbxTextColor = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace dexil
