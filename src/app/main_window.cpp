#include "main_window.h"

#include "app/file_names.h"
#include "app/program_icon.h"
#include "csv/csv_export.h"
#include "csv/csv_import.h"
#include "dexil_version.h"
#include "dialogs/about_box.h"
#include "dialogs/create_dialog.h"
#include "dialogs/find_window.h"
#include "dialogs/message_window.h"
#include "dialogs/prefs_dialog.h"
#include "import/definition_import.h"
#include "platform/clock.h"
#include "platform/file_dialog.h"
#include "platform/file_kind.h"
#include "platform/help_service.h"
#include "platform/message_service.h"
#include "platform/program_files.h"
#include "platform/shown_path.h"
#include "platform/widgets/character_limit.h"
#include "platform/widgets/designed_controls.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "print/reports_window.h"
#include "publish/publish_dialog.h"
#include "records/dates.h"
#include "records/new_glossary.h"
#include "records/publish_marks.h"
#include "records/record_model.h"
#include "records/record_transfer.h"
#include "records/shown_record.h"
#include "session/session.h"
#include "settings/settings_file.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace dexil {

namespace {

QString caption(const char* text)
{
    return QString::fromLatin1(text);
}

// Shows the one window of its kind that does not block the main window: a
// second request brings the open one forward instead of making another. A
// closed one may still wait to be deleted; it is never shown again.
template <typename W, typename Make> void showOne(QPointer<W>& window, Make make)
{
    // The pointer turns null by itself once the window is deleted. A minimised window does not
    // count as hidden, so it is kept and not replaced.
    if (!window || window->isHidden()) {
        window = make();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The help topic on a window of the program, by the window's name; the
// contents for any other.
QString helpTopicOf(const QWidget* window)
{
    static const std::map<QString, QString> topics = {
        {QStringLiteral("frmTPNote"), QStringLiteral("main-window")},
        {QStringLiteral("frmPrefs"), QStringLiteral("preferences")},
        {QStringLiteral("frmPublish"), QStringLiteral("publishing")},
        {QStringLiteral("frmTPReports"), QStringLiteral("printing")},
        {QStringLiteral("frmCreate"), QStringLiteral("new-glossary")},
        {QStringLiteral("frmSearch"), QStringLiteral("moving")},
        {QStringLiteral("frmAbout"), QStringLiteral("about")},
        {QStringLiteral("frmMsg"), QStringLiteral("messages")},
        {QStringLiteral("helpWindow"), QStringLiteral("help-menu")},
    };
    // With no active window there is no name to look up, and the help opens at its contents.
    const auto found = window ? topics.find(window->objectName()) : topics.end();
    return found == topics.end() ? QStringLiteral("contents") : found->second;
}

} // namespace

frmTPNote::frmTPNote(Session& app)
    : app_(app), commands_(app, *this),
      printer_(std::make_unique<RecordPrinter>(
          app.settings, app.clock(), &app.printer(), [&app] { return app.appTitle; },
          [&app] { return app.currentFile; }, app.programFolder())),
      places_(designedPlaces()), frame_(*this, MainWindowDefault::Left, MainWindowDefault::Top,
                                        MainWindowDefault::Width, MainWindowDefault::Height)
{
    setObjectName(QStringLiteral("frmTPNote"));
    setWindowTitle(QStringLiteral(DEXIL_PROGRAM_NAME));
    setWindowIcon(programIcon());
    QPalette gray = palette();
    gray.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(gray);
    setAutoFillBackground(true);
    // The places are designed for small type; larger text would be clipped.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    createControls();
    createMenus();
    connectHandlers();
    frame_.apply();
    formResize();
}

frmTPNote::~frmTPNote() = default;

// Building the window

void frmTPNote::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    std::vector<const ControlDesign*> byTab;
    for (const ControlDesign& design : mainWindowControls()) {
        const QString name = QString::fromLatin1(design.name);
        QWidget* widget = nullptr;
        switch (design.kind) {
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(client);
            if (design.maxLength > 0)
                limitToCharacters(*box, design.maxLength);
            widget = box;
            break;
        }
        case ControlKind::MultiLineTextBox: {
            auto* box = new QPlainTextEdit(client);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setTabChangesFocus(true);
            widget = box;
            break;
        }
        case ControlKind::Button:
            widget = new QPushButton(caption(design.caption), client);
            widget->setFocusPolicy(Qt::StrongFocus);
            break;
        case ControlKind::CheckBox:
            widget = new QCheckBox(caption(design.caption), client);
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(caption(design.caption), client);
            label->setWordWrap(design.place.height > 300);
            label->setAlignment((design.rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            widget = label;
            break;
        }
        }
        widget->setObjectName(name);
        widget->setEnabled(!design.disabled);
        widget->setVisible(!design.hidden);
        controls_[name] = widget;
        byTab.push_back(&design);
    }

    const auto find = [this](const char* name) { return controls_.at(QString::fromLatin1(name)); };
    txtRef = static_cast<QLineEdit*>(find("txtRef"));
    cmdSort = static_cast<QPushButton*>(find("cmdSort"));
    chkNew = static_cast<QCheckBox*>(find("chkNew"));
    chkPubFlag = static_cast<QCheckBox*>(find("chkPubFlag"));
    txtEntryDate = static_cast<QLineEdit*>(find("txtEntryDate"));
    txtExpDate = static_cast<QLineEdit*>(find("txtExpDate"));
    txtSubCat = static_cast<QLineEdit*>(find("txtSubCat"));
    txtCat = static_cast<QLineEdit*>(find("txtCat"));
    cmdExit = static_cast<QPushButton*>(find("cmdExit"));
    cmdHelp = static_cast<QPushButton*>(find("cmdHelp"));
    cmdDelete = static_cast<QPushButton*>(find("cmdDelete"));
    cmdPrint = static_cast<QPushButton*>(find("cmdPrint"));
    cmdNew = static_cast<QPushButton*>(find("cmdNew"));
    cmdFirst = static_cast<QPushButton*>(find("cmdFirst"));
    cmdPrevious = static_cast<QPushButton*>(find("cmdPrevious"));
    cmdNext = static_cast<QPushButton*>(find("cmdNext"));
    cmdLast = static_cast<QPushButton*>(find("cmdLast"));
    txtLog = static_cast<QPlainTextEdit*>(find("txtLog"));
    txtSDesc = static_cast<QLineEdit*>(find("txtSDesc"));
    txtKey = static_cast<QLineEdit*>(find("txtKey"));
    txtNote = static_cast<QPlainTextEdit*>(find("txtNote"));
    cmdCancel = static_cast<QPushButton*>(find("cmdCancel"));
    cmdUpdate = static_cast<QPushButton*>(find("cmdUpdate"));
    lblRef = static_cast<QLabel*>(find("lblRef"));
    lblreccount = static_cast<QLabel*>(find("lblreccount"));
    Label1 = static_cast<QLabel*>(find("Label1"));
    lblDate = static_cast<QLabel*>(find("lblDate"));
    lblEntryDate = static_cast<QLabel*>(find("lblEntryDate"));
    lblExpDate = static_cast<QLabel*>(find("lblExpDate"));
    lblNext = static_cast<QLabel*>(find("lblNext"));
    lblPrevious = static_cast<QLabel*>(find("lblPrevious"));
    lblSubCat = static_cast<QLabel*>(find("lblSubCat"));
    lblCat = static_cast<QLabel*>(find("lblCat"));
    lblDesc = static_cast<QLabel*>(find("lblDesc"));
    lblLog = static_cast<QLabel*>(find("lblLog"));
    lblNotes = static_cast<QLabel*>(find("lblNotes"));
    lblTradPart = static_cast<QLabel*>(find("lblTradPart"));

    // Tab order follows the designed tab indexes; a label's access key moves
    // the focus to the control that follows it in that order.
    std::sort(byTab.begin(), byTab.end(), [](const ControlDesign* a, const ControlDesign* b) {
        return a->tabIndex < b->tabIndex;
    });
    QWidget* previous = nullptr;
    for (auto it = byTab.begin(); it != byTab.end(); ++it) {
        const ControlDesign& design = **it;
        QWidget* widget = controls_.at(QString::fromLatin1(design.name));
        if (design.kind == ControlKind::Label) {
            auto next = std::find_if(it + 1, byTab.end(), [](const ControlDesign* d) {
                return d->kind != ControlKind::Label;
            });
            if (next != byTab.end())
                static_cast<QLabel*>(widget)->setBuddy(
                    controls_.at(QString::fromLatin1((*next)->name)));
            continue;
        }
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
        widget->installEventFilter(this);
    }
    // Other notes shares its access key with the O button (see eventFilter).
    lblLog->installEventFilter(this);
}

void frmTPNote::createMenus()
{
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto add = [this](QMenu* menu, const char* name, const char* text) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mnuCreate = add(mnuFile, "mnuCreate", "&New");
    mnuOpen = add(mnuFile, "mnuOpen", "&Open");
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuLine1"));
    mnuReports = add(mnuFile, "mnuReports", "&Reports");
    mnuPublish = add(mnuFile, "mnuPublish", "P&ublish HTML...");
    mnuImportDL = add(mnuFile, "mnuImportDL", "&Import Def list");
    // CSV in and out.
    mnuExportCSV = add(mnuFile, "mnuExportCSV", "&Export CSV...");
    mnuImportCSV = add(mnuFile, "mnuImportCSV", "Import CS&V...");
    mnuImportWeb = add(mnuFile, "mnuImportWeb", "Import &web page...");
    mnuPrefs = add(mnuFile, "mnuPrefs", "Pre&fs...");
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuLine"));
    mnuExit = add(mnuFile, "mnuExit", "E&xit");

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuContents = add(mnuHelp, "mnuContents", "&Contents");
    mnuSearch = add(mnuHelp, "mnuSearch", "&Search");
    mnuAbout = add(mnuHelp, "mnuAbout", "&About");

    // The standard keys beside the designed access keys. Ctrl+F is kept
    // free for a Find.
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    auto* printKey = new QAction(this);
    printKey->setObjectName(QStringLiteral("keyPrint"));
    printKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    addAction(printKey);
    connect(printKey, &QAction::triggered, this, [this] {
        if (cmdPrint->isEnabled())
            cmdPrintClick();
    });
    // F1 in any of the program's windows shows the help on that window.
    auto* helpKey = new QAction(this);
    helpKey->setObjectName(QStringLiteral("keyHelp"));
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    helpKey->setShortcutContext(Qt::ApplicationShortcut);
    addAction(helpKey);
    connect(helpKey, &QAction::triggered, this,
            [this] { app_.help().showTopic(helpTopicOf(QApplication::activeWindow())); });

    // The import is reached through dexil-cli; its entry stays out of reach.
    mnuImportDL->setVisible(false);
    mnuImportDL->setEnabled(false);

    // Find, beside the designed entries: a window that lists the records
    // whose texts hold what is typed.
    mnuFind = new QAction(QStringLiteral("Fin&d..."), this);
    mnuFind->setObjectName(QStringLiteral("mnuFind"));
    mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuFile->insertAction(mnuReports, mnuFind);
    connect(mnuFind, &QAction::triggered, this, &frmTPNote::mnuFindClick);

    // Beside the imports: imported records left without a don't-publish
    // flag, marked to be published at once.
    mnuMarkPublish = new QAction(QStringLiteral("&Mark unreviewed to publish..."), this);
    mnuMarkPublish->setObjectName(QStringLiteral("mnuMarkPublish"));
    mnuFile->insertAction(mnuPrefs, mnuMarkPublish);
    connect(mnuMarkPublish, &QAction::triggered, this, &frmTPNote::mnuMarkPublishClick);
}

void frmTPNote::connectHandlers()
{
    const auto onClick = [this](QPushButton* button, void (frmTPNote::*handler)()) {
        connect(button, &QPushButton::clicked, this, handler);
    };
    onClick(cmdFirst, &frmTPNote::cmdFirstClick);
    onClick(cmdPrevious, &frmTPNote::cmdPreviousClick);
    onClick(cmdNext, &frmTPNote::cmdNextClick);
    onClick(cmdLast, &frmTPNote::cmdLastClick);
    onClick(cmdNew, &frmTPNote::cmdNewClick);
    onClick(cmdUpdate, &frmTPNote::cmdUpdateClick);
    onClick(cmdCancel, &frmTPNote::cmdCancelClick);
    onClick(cmdDelete, &frmTPNote::cmdDeleteClick);
    onClick(cmdHelp, &frmTPNote::cmdHelpClick);
    onClick(cmdExit, &frmTPNote::cmdExitClick);
    onClick(cmdPrint, &frmTPNote::cmdPrintClick);
    connect(mnuOpen, &QAction::triggered, this, &frmTPNote::mnuOpenClick);
    connect(mnuPublish, &QAction::triggered, this, &frmTPNote::mnuPublishClick);
    connect(mnuReports, &QAction::triggered, this, &frmTPNote::mnuReportsClick);
    connect(mnuExit, &QAction::triggered, this, &frmTPNote::mnuExitClick);
    connect(mnuContents, &QAction::triggered, this, &frmTPNote::mnuContentsClick);
    connect(mnuSearch, &QAction::triggered, this, &frmTPNote::mnuSearchClick);
    connect(mnuCreate, &QAction::triggered, this, &frmTPNote::mnuCreateClick);
    connect(mnuPrefs, &QAction::triggered, this, &frmTPNote::mnuPrefsClick);
    connect(mnuAbout, &QAction::triggered, this, &frmTPNote::mnuAboutClick);
    connect(mnuImportDL, &QAction::triggered, this, &frmTPNote::mnuImportDLClick);
    connect(mnuExportCSV, &QAction::triggered, this, &frmTPNote::mnuExportCSVClick);
    connect(mnuImportCSV, &QAction::triggered, this, &frmTPNote::mnuImportCSVClick);
    connect(mnuImportWeb, &QAction::triggered, this, &frmTPNote::mnuImportWebClick);
    // A date box the user changes is read as typed, no longer as the date
    // the window wrote there (setText, the window's own writing, is not an edit).
    connect(txtEntryDate, &QLineEdit::textEdited, this,
            [this] { boxEdited(RecordBox::EntryDate); });
    connect(txtExpDate, &QLineEdit::textEdited, this, [this] { boxEdited(RecordBox::ExpDate); });
}

// Life cycle

QString frmTPNote::settingsFile() const
{
    return app_.inProgramFolder(QString::fromLatin1(SettingsFileName));
}

void frmTPNote::report(const DexilError& error)
{
    showError(app_.messages(), error, currentKey(app_.noteSet));
}

bool frmTPNote::formLoad(const QString& startFile)
{
    const auto step = [this](void (frmTPNote::*action)()) {
        try {
            (this->*action)();
        } catch (const DexilError& error) {
            if (error.number() != ErrorNumber::NoCurrentRecord)
                report(error);
        }
    };
    if (const std::optional<DexilError> unread = loadSettings(app_.settings, *this, settingsFile()))
        app_.messages().information(
            QStringLiteral("The settings were not read; the defaults are used.\n") +
            unread->text());
    reopenDb_ = false;
    app_.currentFile = startFile.isEmpty() ? lastGlossary() : startFile;
    step(&frmTPNote::openDb);
    if (app_.currentFile.isEmpty())
        return false;
    step(&frmTPNote::updRecCount);
    formResize();
    return true;
}

void frmTPNote::formActivate()
{
    // A print job starts from an empty line buffer.
    printer_->initGlobals();
    app_.appTitle = Session::title();
    setWindowTitle(app_.appTitle + QStringLiteral(": ") + app_.currentFile);
    app_.todayDate = shortDate(app_.clock().today());
    lblDate->setText(app_.todayDate);
    QDir::setCurrent(app_.programFolder());
}

QString frmTPNote::lastGlossary()
{
    // A LastFilename the settings hold, the template's name included, was
    // written by an Exit and is the user's; only a file without one (or no
    // file) is a first start.
    if (namesLastGlossary(settingsFile()))
        return app_.settings.LastFilename;
    // The template stays as it is for new glossaries: the first records go
    // into a glossary of their own, made once and then found again.
    const QString first = QString::fromLatin1(FirstGlossary);
    try {
        firstGlossary(QDir(app_.programFolder()));
        return first;
    } catch (const DexilError& error) {
        app_.messages().information(
            QStringLiteral("Dexil could not make the glossary \"%1\" to start with.\n%2\n"
                           "Choose a glossary to open.")
                .arg(shownPath(app_.inProgramFolder(first)), error.text()));
        return QString();
    }
}

DexilError frmTPNote::notOpened(const DexilError& error, const QString& path) const
{
    // A file that one of the imports reads was most likely meant to be
    // read into the open glossary.
    if (!app_.currentDb.isOpen())
        return error;
    QString what;
    const QAction* import = nullptr;
    switch (textKind(path)) {
    case TextKind::Csv:
        what = QStringLiteral("a CSV file");
        import = mnuImportCSV;
        break;
    case TextKind::WebPage:
        what = QStringLiteral("a web page");
        import = mnuImportWeb;
        break;
    case TextKind::Other:
        return error;
    }
    const auto plain = [](QString caption) { return caption.remove(u'&'); };
    const QString file = plain(findChild<QMenu*>(QStringLiteral("mnuFile"))->title());
    return DexilError(error.number(),
                      error.text() + QStringLiteral("\nTo read %1 into this glossary, use %2 > %3")
                                         .arg(what, file, plain(import->text())),
                      error.source());
}

void frmTPNote::openDb()
{
    // The file to open and its base name. What the window shows and names,
    // and the glossary it has open, change only once that file is open: one
    // that cannot be opened leaves them all as they were.
    QString file = app_.currentFile;
    QString pageName = app_.dbBaseName;
    bool picked = false;
    // A name without a folder (a glossary of the program folder) is one of
    // the program folder, not of the folder the program was started in.
    const bool ask = file.isEmpty() || !QFileInfo::exists(app_.inProgramFolder(file));
    if (ask) {
        openDialog_.filter = QString::fromLatin1(OpenFilter);
        const QString chosen = app_.fileDialog().getOpenFileName(QStringLiteral("Open"),
                                                                 openDialog_.filter, QString());
        if (!chosen.isEmpty()) {
            openDialog_.fileName = QFileInfo(chosen).absoluteFilePath();
            openDialog_.fileTitle = QFileInfo(chosen).fileName();
        }
        if (!openDialog_.fileName.isEmpty()) {
            picked = true;
            pageName = baseName(openDialog_.fileTitle);
            file = openDialog_.fileName;
        }
    } else {
        // The file is named without the blanks around it from here on.
        file = file.trimmed();
        pageName = baseName(file);
    }
    if (file.isEmpty())
        return;

    // All three are opened before any replaces what is open.
    const QString path = app_.inProgramFolder(file);
    Database database;
    Table table;
    RecordSet set;
    try {
        database = Database::open(path);
        table = database.openTable(QStringLiteral("TPNote"));
        set = database.openRecordSet(QStringLiteral("TPNote"));
    } catch (const DexilError& error) {
        throw notOpened(error, path);
    }
    if (reopenDb_) {
        closeDb(app_.noteSet, app_.noteTable, app_.currentDb);
        reopenDb_ = false;
        // The closed glossary's record must not stay on screen to be edited.
        clearFields(*this);
    }
    app_.dbBaseName = pageName;
    app_.currentFile = file;
    if (picked)
        setWindowTitle(app_.appTitle + QStringLiteral(": ") + app_.currentFile);
    app_.currentDb = std::move(database);
    app_.noteTable = std::move(table);
    app_.noteSet = std::move(set);
    commands_.showFirstRecord();
    if (messageWindow_)
        messageWindow_->hide();
}

void frmTPNote::updRecCount()
{
    commands_.updRecCount();
}

bool frmTPNote::confirmExit()
{
    if (app_.messages().question(QStringLiteral("Do you really want to exit?")) != Answer::Yes)
        return false;
    // What is typed and not saved is settled before the program ends.
    if (!commands_.settleChanges())
        return false;
    // The program ends whether or not the file could be written.
    saveSettingsFile();
    return true;
}

void frmTPNote::saveSettingsFile()
{
    // A file that could not be written is told, or the user would find the
    // old settings at the next start without knowing why.
    const SettingsSave saved = saveSettings(app_.settings, *this, app_.currentFile, settingsFile());
    if (saved.failure)
        app_.messages().information(QStringLiteral("The settings were not saved.\n") +
                                    saved.failure->text());
}

void frmTPNote::endProgram()
{
    // Set before close(), because close() sends a closeEvent at once, which would otherwise ask
    // the exit question a second time.
    ended_ = true;
    close();
    emit programEnded();
}

void frmTPNote::cmdExitClick()
{
    if (confirmExit())
        endProgram();
}

void frmTPNote::mnuExitClick()
{
    cmdExitClick();
}

// Handles the close box as well as the close() in endProgram. The first asks the user and ends the
// program from here; the second was already confirmed and is simply accepted, as endProgram sends
// programEnded itself.
void frmTPNote::closeEvent(QCloseEvent* event)
{
    if (ended_) {
        event->accept();
        return;
    }
    if (!confirmExit()) {
        // An ignored event keeps the window open.
        event->ignore();
        return;
    }
    event->accept();
    // A further close event while the program ends is then accepted without another question.
    ended_ = true;
    emit programEnded();
}

void frmTPNote::mnuOpenClick()
{
    if (!commands_.settleChanges())
        return;
    // A file that cannot be opened leaves the open glossary the last one.
    const QString lastFile = app_.currentFile;
    app_.currentFile.clear();
    reopenDb_ = true;
    try {
        openDb();
    } catch (const DexilError& error) {
        app_.currentFile = lastFile;
        report(error);
    }
    updRecCount();
}

void frmTPNote::mnuPublishClick()
{
    // The dialog does not block this window, so a second request brings
    // the open one forward instead of opening another.
    if (!publishDialog_) {
        publishDialog_ = new frmPublish(
            app_, [this] { saveSettingsFile(); }, this);
        publishDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    publishDialog_->show();
    publishDialog_->raise();
    publishDialog_->activateWindow();
}

void frmTPNote::mnuReportsClick()
{
    // Exit hides the reports window with its list; the close box unloads
    // it, and the next File > Reports loads it afresh.
    if (!reportsWindow_) {
        reportsWindow_ = new frmTPReports(
            app_, *printer_, [this] { saveSettingsFile(); }, this);
        reportsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    reportsWindow_->show();
    reportsWindow_->raise();
    reportsWindow_->activateWindow();
}

void frmTPNote::cmdPrintClick()
{
    // Prints the shown record as stored: what is typed and not yet saved
    // stays in the boxes and is not printed.
    // The record is printed as it is stored now, not as the window read it
    // when it was shown: another program may have changed or deleted it.
    if (app_.noteSet.isOpen() && app_.noteSet.editMode() == RecordSet::EditMode::Editing) {
        try {
            app_.noteSet.startEdit();
        } catch (const DexilError& error) {
            report(error);
            return;
        }
    }
    cmdPrint->setEnabled(false);
    const bool toFile = app_.settings.PrintToFile == 1;
    // The print file is put in place before it is called done: a file that
    // could not be saved (a full disk) is reported instead.
    const PrintResult result = PrintJob(*printer_, app_.noteSet).printCurrent();
    showPrintFailure(app_.messages(), result);
    if (result.done()) {
        app_.messages().information(
            toFile ? QStringLiteral("Document is done printing to file.")
                   : doneMessage(QStringLiteral("Document is done printing"), result));
    }
    cmdPrint->setEnabled(true);
}

void frmTPNote::cmdHelpClick()
{
    app_.help().showContents();
}

void frmTPNote::mnuContentsClick()
{
    app_.help().showContents();
}

void frmTPNote::mnuSearchClick()
{
    app_.help().showSearch();
}

void frmTPNote::mnuCreateClick()
{
    showOne(createDialog_, [this] { return new frmCreate(app_, this); });
}

void frmTPNote::mnuPrefsClick()
{
    showOne(prefsDialog_, [this] {
        return new frmPrefs(
            app_, [this] { saveSettingsFile(); }, this);
    });
}

void frmTPNote::mnuAboutClick()
{
    showOne(aboutBox_, [this] { return new frmAbout(app_, this); });
}

void frmTPNote::mnuFindClick()
{
    showOne(findWindow_, [this] {
        return new frmFind(
            app_, [this](const QString& key) { showPickedRecord(key); },
            [this] { return mayLeaveShownRecord(); }, this);
    });
    findWindow_->focusFindText();
}

void frmTPNote::mnuImportDLClick()
{
    importDefinitionList();
}

void frmTPNote::importDefinitionList()
{
    openDialog_.fileName.clear();
    openDialog_.fileTitle.clear();
    openDialog_.filter = QString::fromLatin1(ImportFilter);
    const QString picked = app_.fileDialog().getOpenFileName(QStringLiteral("Import Def'n List"),
                                                             openDialog_.filter, QString());
    if (picked.isEmpty())
        return;
    openDialog_.fileName = QFileInfo(picked).absoluteFilePath();
    openDialog_.fileTitle = QFileInfo(picked).fileName();

    runImport([this] {
        const ImportResult result =
            importDefinitionFile(openDialog_.fileName, app_.currentDb, app_.noteSet, app_.clock(),
                                 app_.settings.DefExpDays);
        return ImportOutcome{result.message(), result.fileError.has_value()};
    });
}

void frmTPNote::runImport(const std::function<ImportOutcome()>& import)
{
    // The import ends on its first record: what is typed is settled first.
    if (!commands_.settleChanges())
        return;
    frmMsg& message = messageWindow();
    message.setOKEnabled(false);
    message.setMessage(QStringLiteral("Please wait..."));
    message.show();
    message.raise();
    // The wait message is painted before the work starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    ImportOutcome outcome;
    std::optional<DexilError> notBack;
    {
        // An import stopped by a failure shows no other record: the set
        // goes back to the one on screen.
        ShownRecordGuard shown(app_.noteSet);
        outcome = import();
        notBack = shown.restore();
    }
    message.setMessage(outcome.message);
    message.setOKEnabled(true);
    if (outcome.fileFailed) {
        updRecCount();
        if (notBack)
            report(*notBack);
        return;
    }
    try {
        // A fresh set lists only what is stored: a batch that a table rule
        // rolled back is not counted.
        app_.noteSet = app_.noteTable.openRecordSet();
        updRecCount();
        commands_.showFirstRecord();
    } catch (const DexilError& error) {
        report(error);
    }
}

void frmTPNote::mnuExportCSVClick()
{
    const QString picked = app_.fileDialog().getSaveFileName(
        QStringLiteral("Export CSV"), QString::fromLatin1(CsvFilter), QString());
    if (picked.isEmpty())
        return;
    // A name typed without an extension gets the one the filter names; the
    // dialog asked about the name as typed, so a file of the longer name is
    // replaced only when the user says so.
    const bool extended = QFileInfo(picked).suffix().isEmpty();
    const QString file = extended ? picked + QStringLiteral(".csv") : picked;
    if (extended && QFileInfo::exists(file) &&
        app_.messages().question(QStringLiteral("The file \"%1\" already exists. Replace it?")
                                     .arg(QFileInfo(file).fileName())) != Answer::Yes)
        return;
    CsvExportReport exported;
    if (const std::optional<DexilError> error = exportCsvFile(file, app_.currentDb, &exported)) {
        report(*error);
        return;
    }
    app_.messages().information(
        (QStringList{QStringLiteral("Exported %1 records.").arg(exported.exported)} +
         exported.unreadable)
            .join(u'\n'));
}

void frmTPNote::mnuImportCSVClick()
{
    const QString picked = app_.fileDialog().getOpenFileName(
        QStringLiteral("Import CSV"), QString::fromLatin1(CsvFilter), QString());
    if (picked.isEmpty())
        return;

    runImport([this, &picked] {
        const CsvImportResult result = importCsvFile(picked, app_.currentDb, app_.noteSet);
        return ImportOutcome{result.message(), result.fileError.has_value()};
    });
}

void frmTPNote::mnuMarkPublishClick()
{
    if (app_.messages().question(
            QStringLiteral("Mark every record that was never reviewed (imported without a "
                           "don't-publish flag) to be published?")) != Answer::Yes)
        return;
    qint64 marked = 0;
    try {
        marked = app_.currentDb.markUnreviewedToPublish();
    } catch (const DexilError& error) {
        report(error);
        return;
    }
    showStoredCurrentRecord();
    app_.messages().information(markedToPublishSummary(marked));
}

void frmTPNote::showStoredCurrentRecord()
{
    // What is typed stays: the marks show the same unchecked box.
    if (commands_.hasChanges())
        commands_.storedRecordRewritten();
    else
        commands_.showCurrent();
}

// Made on first use and made anew after the user has closed it, since closing deletes it. Hiding
// it, as Open_DB does, keeps the same window for the next message.
frmMsg& frmTPNote::messageWindow()
{
    if (!messageWindow_) {
        messageWindow_ = new frmMsg(this);
        messageWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *messageWindow_;
}

bool frmTPNote::mayLeaveShownRecord()
{
    return commands_.settleChanges();
}

void frmTPNote::showPickedRecord(const QString& key)
{
    txtSDesc->setText(key);
    commands_.showCurrent();
    // The pick may have read the set again, with what other programs added.
    updRecCount();
}

// Record commands

void frmTPNote::cmdFirstClick()
{
    commands_.first();
}

void frmTPNote::cmdPreviousClick()
{
    commands_.previous();
}

void frmTPNote::cmdNextClick()
{
    commands_.next();
}

void frmTPNote::cmdLastClick()
{
    commands_.last();
}

void frmTPNote::cmdNewClick()
{
    commands_.newRecord();
}

void frmTPNote::cmdUpdateClick()
{
    commands_.save();
}

void frmTPNote::cmdCancelClick()
{
    commands_.cancel();
}

void frmTPNote::cmdDeleteClick()
{
    commands_.deleteRecord();
}

void frmTPNote::txtEntryDateLostFocus()
{
    commands_.entryDateLostFocus();
}

// Keyboard

bool frmTPNote::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == txtEntryDate) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another program is not leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtEntryDateLostFocus();
        return false;
    }
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->isAmbiguous() &&
        (watched == cmdNext || watched == lblLog)) {
        // Alt+O is the key of Other notes and of the O button. It goes to
        // Other notes first, so that what is typed after it lands there and
        // a blank never presses the button; pressed again it goes to the
        // button, and so on in turn.
        if (QApplication::focusWidget() == txtLog)
            cmdNext->setFocus(Qt::ShortcutFocusReason);
        else
            txtLog->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        // A button's access key presses it at once. Qt's own press waits a
        // tenth of a second, and what the user types meanwhile (the term
        // after Alt+N) lands in the record shown before the press. A key
        // that two controls share still only moves the focus between them.
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && !static_cast<QShortcutEvent*>(event)->isAmbiguous() && button->isEnabled()) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
        // Enter saves, so a line break is typed with Ctrl+Enter.
        if (auto* box = qobject_cast<QPlainTextEdit*>(watched)) {
            box->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return false;
    }
    if (enter && !(key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))) {
        // A button with the focus takes Enter itself; elsewhere Enter presses Save.
        if (auto* button = qobject_cast<QPushButton*>(watched))
            button->click();
        else
            cmdUpdate->click();
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return true;
    }
    return false;
}

// The record fields

QString frmTPNote::boxText(RecordBox box) const
{
    switch (box) {
    case RecordBox::SDesc:
        return txtSDesc->text();
    case RecordBox::Note:
        return txtNote->toPlainText();
    case RecordBox::Log:
        return txtLog->toPlainText();
    case RecordBox::Cat:
        return txtCat->text();
    case RecordBox::SubCat:
        return txtSubCat->text();
    case RecordBox::EntryDate:
        return txtEntryDate->text();
    case RecordBox::ExpDate:
        return txtExpDate->text();
    }
    // Reached only with a value that is none of the cases above; a new box needs a case here and
    // in setBoxText.
    return QString();
}

// Setting the text this way also clears the box's undo history, so Undo cannot bring back the text
// of the record shown before.
void frmTPNote::setBoxText(RecordBox box, const QString& text)
{
    switch (box) {
    case RecordBox::SDesc:
        txtSDesc->setText(text);
        break;
    case RecordBox::Note:
        txtNote->setPlainText(text);
        break;
    case RecordBox::Log:
        txtLog->setPlainText(text);
        break;
    case RecordBox::Cat:
        txtCat->setText(text);
        break;
    case RecordBox::SubCat:
        txtSubCat->setText(text);
        break;
    case RecordBox::EntryDate:
        txtEntryDate->setText(text);
        break;
    case RecordBox::ExpDate:
        txtExpDate->setText(text);
        break;
    }
}

int frmTPNote::checkValue(RecordCheck check) const
{
    // Any check other than PubFlag is taken for the New box, here and in setCheckValue, so a third
    // one would need both changed.
    const QCheckBox* box = check == RecordCheck::PubFlag ? chkPubFlag : chkNew;
    switch (box->checkState()) {
    case Qt::Checked:
        return Checked;
    case Qt::PartiallyChecked:
        return Greyed;
    default:
        return Unchecked;
    }
}

void frmTPNote::setCheckValue(RecordCheck check, int value)
{
    QCheckBox* box = check == RecordCheck::PubFlag ? chkPubFlag : chkNew;
    // A value that is neither Greyed nor Unchecked shows as ticked, and checkValue then gives it
    // back as plain Checked.
    box->setCheckState(value == Greyed      ? Qt::PartiallyChecked
                       : value != Unchecked ? Qt::Checked
                                            : Qt::Unchecked);
}

void frmTPNote::setRecordCountText(const QString& text)
{
    lblreccount->setText(text);
}

// Ctrl+P follows too, as its action asks whether the Print button is enabled.
void frmTPNote::setDeleteAndPrintEnabled(bool enabled)
{
    cmdDelete->setEnabled(enabled);
    cmdPrint->setEnabled(enabled);
}

void frmTPNote::focusShortTerm()
{
    // This reason is neither of the two that eventFilter passes over, so an entry date that had
    // the focus is handled as left.
    txtSDesc->setFocus(Qt::OtherFocusReason);
}

// Geometry in twips

void frmTPNote::setLeft(int twips)
{
    // Moving the window changes no size, so unlike height and width this needs no new layout.
    frame_.setLeft(twips);
}

void frmTPNote::setTop(int twips)
{
    frame_.setTop(twips);
}

void frmTPNote::setHeight(int twips)
{
    frame_.setHeight(twips);
    formResize();
}

void frmTPNote::setWidth(int twips)
{
    frame_.setWidth(twips);
    formResize();
}

// The controls stand in no Qt layout, so nothing else moves them. Each designed name must be in
// both maps, as at() throws for a missing one. A twip is 1/1440 inch, so at 96 dots per inch 15
// twips make one pixel.
void frmTPNote::applyPlaces()
{
    for (const ControlDesign& design : mainWindowControls()) {
        const QString name = QString::fromLatin1(design.name);
        const TwipsRect& place = places_.at(name);
        placeInTwips(*controls_.at(name), place.left, place.top, place.width, place.height);
    }
}

void frmTPNote::formResize()
{
    layoutMainWindow(frame_.width(), frame_.height(), places_);
    applyPlaces();
}

void frmTPNote::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    formResize();
}

void frmTPNote::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
    else if (event->type() == QEvent::WindowStateChange)
        formResize();
}

} // namespace dexil
