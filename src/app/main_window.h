#pragma once

#include "app/main_window_layout.h"
#include "app/record_commands.h"
#include "platform/widgets/twips_frame.h"
#include "platform/window_geometry.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dexil {

class RecordPrinter;

class Session;
class DexilError;
class frmAbout;
class frmCreate;
class frmFind;
class frmMsg;
class frmPrefs;
class frmPublish;
class frmTPReports;

// The Open dialog control of the main window: it keeps the last file name
// picked with it in this run, and answers with that name when cancelled.
struct OpenDialogControl {
    QString filter;
    QString fileName;  // the full path last picked, or ""
    QString fileTitle; // its bare name
};

// The main window: shows one record of the shared record set at a time and
// starts every other function from its buttons and menus. Its geometry is
// kept in twips and turned into pixels only when applied.
class frmTPNote final : public QMainWindow, public RecordWindow, public WindowGeometry {
    Q_OBJECT

public:
    static constexpr const char* OpenFilter = "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*";
    static constexpr const char* ImportFilter = "HTML (*.htm)|*.htm|Text (*.txt)|*.txt|All|*.*";
    static constexpr const char* CsvFilter = "CSV (*.csv)|*.csv|All|*.*";
    static constexpr const char* WebPageFilter = "Web pages (*.htm;*.html)|*.htm;*.html|All|*.*";

    explicit frmTPNote(Session& app);
    ~frmTPNote() override;

    // Start-up: settings, the database, the count, the layout. `startFile`,
    // the glossary named on the command line, is opened instead of the last
    // one, as File > Open would open it. On a first start (the settings name
    // no last glossary) "glossary.mdb" of the program folder is opened, made
    // from the template when missing. False when no database was named or
    // picked: the program then ends at once.
    bool formLoad(const QString& startFile = QString());
    void formActivate();
    void formResize();
    void updRecCount();

    void cmdFirstClick();
    void cmdPreviousClick();
    void cmdNextClick();
    void cmdLastClick();
    void cmdNewClick();
    void cmdUpdateClick();
    void cmdCancelClick();
    void cmdDeleteClick();
    void cmdHelpClick();
    void cmdExitClick();
    void txtEntryDateLostFocus();
    void mnuOpenClick();
    void mnuPublishClick();
    void mnuReportsClick();
    void cmdPrintClick();
    void mnuExitClick();
    void mnuContentsClick();
    void mnuSearchClick();
    void mnuCreateClick();
    void mnuPrefsClick();
    void mnuAboutClick();
    void mnuImportDLClick();
    // File > Find... (Ctrl+F): the find window, one at a time.
    void mnuFindClick();
    // Reads an HTML definition list picked with the Open dialog into new
    // records, reports in the message window and shows the first record.
    void importDefinitionList();
    // File > Import web page...: every definition list of a web page picked
    // with the Open dialog, read as a browser reads it, into new records;
    // reports in the message window and shows the first record.
    void mnuImportWebClick();

    // File > Export CSV...: every record to a CSV file picked with the Save
    // dialog; File > Import CSV...: the rows of a CSV file picked with the
    // Open dialog as new records, reported in the message window.
    void mnuExportCSVClick();
    void mnuImportCSVClick();
    // File > Mark unreviewed to publish...: asks first, then marks every
    // record without a don't-publish flag to be published, says how many,
    // and shows the current record as it is stored now.
    void mnuMarkPublishClick();
    // Shows the current record again from the store, after a change made
    // to it there.
    void showStoredCurrentRecord();

    // What one of the imports above gives the window: its report, and
    // whether its file could not be read (then nothing was stored).
    struct ImportOutcome {
        QString message;
        bool fileFailed = false;
    };
    // Runs an import with the message window saying to wait and the shared
    // set put back on the shown record should it stop; then reports and,
    // unless the file failed, shows the glossary as stored, first record.
    void runImport(const std::function<ImportOutcome()>& import);

    // The message window, loaded when first asked for and again after its
    // OK button unloaded it. Work that reports while it runs shows it; the
    // window hides it after opening a glossary.
    frmMsg& messageWindow();
    // Asked by a window before it moves the shared record set to another
    // record: settles what is typed in the shown one (see
    // RecordCommands::settleChanges). False keeps the record shown.
    bool mayLeaveShownRecord();
    // Shows the record of `key` that another window made the shared record
    // set's current record, and starts editing it as after every move.
    void showPickedRecord(const QString& key);

    const ControlPlaces& places() const { return places_; }
    OpenDialogControl& openDialog() { return openDialog_; }
    bool addingNew() const { return commands_.addingNew(); }

    // RecordWindow
    QString boxText(RecordBox box) const override;
    void setBoxText(RecordBox box, const QString& text) override;
    int checkValue(RecordCheck check) const override;
    void setCheckValue(RecordCheck check, int value) override;
    void setRecordCountText(const QString& text) override;
    void setDeleteAndPrintEnabled(bool enabled) override;
    void focusShortTerm() override;

    // WindowGeometry: the outer frame, in twips.
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setHeight(int twips) override;
    void setWidth(int twips) override;
    int left() const override { return frame_.left(); }
    int top() const override { return frame_.top(); }
    int height() const override { return frame_.height(); }
    int width() const override { return frame_.width(); }

signals:
    // The user confirmed Exit: the settings are saved and the program ends.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    void openDb();
    // The glossary a start without a file named opens (see formLoad).
    QString lastGlossary();
    // The failure to open `path`, told with the import that reads such a
    // file when it is a CSV file or a web page and a glossary is open.
    DexilError notOpened(const DexilError& error, const QString& path) const;
    // Asks "Do you really want to exit?"; on Yes saves the settings.
    bool confirmExit();
    // Writes the settings file; a file that cannot be written is reported.
    void saveSettingsFile();
    void endProgram();
    void report(const DexilError& error);
    void applyPlaces();
    // dexil.ini of the program folder, whatever the current folder is.
    QString settingsFile() const;

    Session& app_;
    RecordCommands commands_;
    // The record printer of the window's Print and of the reports window,
    // on the printer or into the print file.
    std::unique_ptr<RecordPrinter> printer_;
    ControlPlaces places_;
    TwipsFrame frame_;
    bool ended_ = false;
    bool reopenDb_ = false;
    OpenDialogControl openDialog_;
    std::map<QString, QWidget*> controls_;
    // The open publish dialog, if any: one at a time, made afresh after it closed.
    QPointer<frmPublish> publishDialog_;
    QPointer<frmTPReports> reportsWindow_;
    QPointer<frmCreate> createDialog_;
    QPointer<frmPrefs> prefsDialog_;
    QPointer<frmAbout> aboutBox_;
    QPointer<frmMsg> messageWindow_;
    QPointer<frmFind> findWindow_;

    QLineEdit* txtRef = nullptr;
    QPushButton* cmdSort = nullptr;
    QCheckBox* chkNew = nullptr;
    QCheckBox* chkPubFlag = nullptr;
    QLineEdit* txtEntryDate = nullptr;
    QLineEdit* txtExpDate = nullptr;
    QLineEdit* txtSubCat = nullptr;
    QLineEdit* txtCat = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QPlainTextEdit* txtLog = nullptr;
    QLineEdit* txtSDesc = nullptr;
    QLineEdit* txtKey = nullptr;
    QPlainTextEdit* txtNote = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QLabel* lblRef = nullptr;
    QLabel* lblreccount = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblEntryDate = nullptr;
    QLabel* lblExpDate = nullptr;
    QLabel* lblNext = nullptr;
    QLabel* lblPrevious = nullptr;
    QLabel* lblSubCat = nullptr;
    QLabel* lblCat = nullptr;
    QLabel* lblDesc = nullptr;
    QLabel* lblLog = nullptr;
    QLabel* lblNotes = nullptr;
    QLabel* lblTradPart = nullptr;

    QAction* mnuCreate = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuReports = nullptr;
    QAction* mnuPublish = nullptr;
    QAction* mnuImportDL = nullptr;
    QAction* mnuExportCSV = nullptr;
    QAction* mnuImportCSV = nullptr;
    QAction* mnuImportWeb = nullptr;
    QAction* mnuPrefs = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuSearch = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuMarkPublish = nullptr;
};

} // namespace dexil
