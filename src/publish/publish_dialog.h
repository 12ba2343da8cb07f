#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dexil {

class DexilError;
class Session;

// The publish dialog: asks for the page's file name, title, colours and
// order, and writes the glossary as one HTML page. Of the settings it
// changes only the page style, saved when a page is published in a style
// other than the one the settings held; the rest of what is chosen here
// lasts for one page. It does not
// block the main window; a run puts the shared record set back on the
// record that window shows.
class frmPublish final : public QDialog {
    Q_OBJECT

public:
    explicit frmPublish(Session& app, QWidget* parent = nullptr);
    // `saveSettings` writes the settings file (the main window's save).
    frmPublish(Session& app, std::function<void()> saveSettings, QWidget* parent = nullptr);
    frmPublish(const frmPublish&) = delete;
    frmPublish& operator=(const frmPublish&) = delete;
    ~frmPublish() override;

    // Runs each time the dialog becomes the active window: the list form,
    // bold terms, sort order and colours start again from the settings,
    // while the file name and title keep what was typed.
    void formActivate();

    // Writes the page into the file named, puts the record set back on the
    // record the main window shows, and closes.
    void cmdOKClick();
    void cmdCancelClick();

    // Opens the file named in txtPubFilename for writing, as a check that
    // the run can go on: true when it may, false (and the user told why)
    // when it cannot. Nothing is written and the old file stays as it was.
    bool openHtmFile();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    // The output file: the name as typed, a relative one taken from the
    // current directory.
    QString outputPath() const;
    // How many records the page holds and why the others were left out.
    void tell(const QString& text);
    void report(const DexilError& error);

    Session& app_;
    std::function<void()> saveSettings_;
    // Set while the dialog's own message box is open: coming back from it
    // is not coming back from another window, so the choices stay.
    bool showingMessage_ = false;
    bool returningFromMessage_ = false;

    QLabel* lblPubFilename = nullptr;
    QLineEdit* txtPubFilename = nullptr;
    QLabel* lblPublishAs = nullptr;
    QButtonGroup* listForm_ = nullptr;
    QRadioButton* optNumbered = nullptr;
    QRadioButton* optUnnumbered = nullptr;
    QRadioButton* optDefinition = nullptr;
    QLabel* lblItemsPerPage = nullptr;
    QLineEdit* txtItemsPerPage = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* optTerm = nullptr;
    QRadioButton* optCat = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* txtTitle = nullptr;
    QCheckBox* chkBoldTerms = nullptr;
    QLabel* lblBGColor = nullptr;
    QComboBox* cbxBGColor = nullptr;
    QLabel* lblTextColor = nullptr;
    QComboBox* cbxTextColor = nullptr;
    QCheckBox* chkModernPage = nullptr;
};

} // namespace dexil
