/*
 * Shows the printing and publishing preferences and writes them back to the session's settings.
 * The constructor builds the controls and then loads them from the settings; from there on the
 * controls hold the user's choices until OK or Save passes them through storeValues(). That step
 * can refuse, which keeps the dialog open. Save differs from OK only in calling the save function
 * it was given after the dialog has closed.
 */
#include "prefs_dialog.h"

#include "platform/message_service.h"
#include "platform/widgets/designed_controls.h"
#include "platform/widgets/select_on_entry.h"
#include "publish/colour_list.h"
#include "session/session.h"
#include "whole_number.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace dexil {

namespace {

const QString SameColours = QStringLiteral("WARNING: your background and text colors are the same. "
                                           "You will not be able to read your page.");

// 1 is ticked and 2 greyed. Every other value shows clear: wherever the
// program reads these settings, only 1 means yes.
void showCheck(QCheckBox& box, std::int16_t value)
{
    // A value of 2 shows greyed, 1 ticked, and 0, 3 or -1 clear. Setting the greyed state also
    // turns on the box's three-state mode, which the click handler in checkBox() turns off again.
    box.setCheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
}

// A greyed box counts as not ticked.
std::int16_t checkValue(const QCheckBox& box)
{
    // A setting of 2 that is shown greyed and never clicked therefore goes back into the settings
    // as 0.
    return box.checkState() == Qt::Checked ? 1 : 0;
}

QCheckBox* checkBox(QWidget* parent, const char* caption)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    // The greyed state comes only from the settings: a click ticks or clears.
    QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    return box;
}

QComboBox* colourBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // A colour box must come out editable: the handler connected in createControls() uses its
    // lineEdit() without a test for null.
    prepareColourBox(*box);
    return box;
}

} // namespace

frmPrefs::frmPrefs(Session& app, std::function<void()> saveSettings, QWidget* parent)
    : QDialog(parent), app_(app), saveSettings_(std::move(saveSettings)),
      frame_(*this, app.settings.PrefLeft, app.settings.PrefTop, app.settings.PrefWidth,
             app.settings.PrefHeight)
{
    setObjectName(QStringLiteral("frmPrefs"));
    setWindowTitle(QStringLiteral("Default Preferences"));
    setModal(false);
    useDesignedFont(*this);
    createControls();
    // Has to follow createControls(), since it uses the control pointers, which are null until
    // then.
    formLoad();
}

frmPrefs::~frmPrefs() = default;

void frmPrefs::createControls()
{
    chkSmall = designed(checkBox(this, "Print s&mall print?"), "chkSmall", 75, 150, 1740, 315);
    chkPrintToFile =
        designed(checkBox(this, "Print to &file?"), "chkPrintToFile", 75, 450, 1440, 315);
    txtFilename = designed(new QLineEdit(this), "txtFilename", 1875, 450, 2790, 315);

    Line1 = designed(new QFrame(this), "Line1", 525, 1185, 4500, 30);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Label4 = designed(new QLabel(QStringLiteral("Publishing Preferences"), this), "Label4", 1785,
                      1350, 1995, 270);
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label3 = designed(new QLabel(QStringLiteral("Default Expire Da&ys:"), this), "Label3", 75, 1875,
                      1815, 315);
    txtDefExpDays = designed(new QLineEdit(this), "txtDefExpDays", 2100, 1875, 690, 315);
    Label3->setBuddy(txtDefExpDays);
    chkBoldTerms = designed(checkBox(this, "&Bold terms?"), "chkBoldTerms", 3825, 1875, 1365, 315);

    optNumbered = designed(new QRadioButton(QStringLiteral("Publish as &numbered list"), this),
                           "optNumbered", 75, 2250, 2415, 315);
    optUnnumbered = designed(new QRadioButton(QStringLiteral("Publish as &unnumbered list"), this),
                             "optUnnumbered", 75, 2550, 2565, 315);
    optDefinition = designed(new QRadioButton(QStringLiteral("Publish as d&efinition list"), this),
                             "optDefinition", 75, 2850, 2340, 315);
    // One group keeps the three options exclusive, so checking one in code clears the others.
    // storeValues() relies on that when it stops at the first checked option.
    listStyle_ = new QButtonGroup(this);
    for (QRadioButton* option : {optNumbered, optUnnumbered, optDefinition})
        listStyle_->addButton(option);

    Label1 =
        designed(new QLabel(QStringLiteral("Back&ground"), this), "Label1", 2700, 2325, 1065, 315);
    cbxBGColor = designed(colourBox(this), "cbxBGColor", 3825, 2325, 1740, 315);
    Label1->setBuddy(cbxBGColor);
    Label5 =
        designed(new QLabel(QStringLiteral("Te&xt Color"), this), "Label5", 2775, 2775, 990, 315);
    cbxTextColor = designed(colourBox(this), "cbxTextColor", 3825, 2775, 1740, 315);
    Label5->setBuddy(cbxTextColor);

    cmdOK = designed(new QPushButton(QStringLiteral("&Ok"), this), "cmdOK", 4650, 4050, 750, 390);
    cmdSave =
        designed(new QPushButton(QStringLiteral("&Save"), this), "cmdSave", 4650, 4500, 750, 390);
    // Enter pressed in a text box therefore saves, which also calls the save function, where OK
    // would only change the settings in memory.
    cmdSave->setDefault(true);
    cmdCancel = designed(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel", 4650, 4950,
                         750, 390);

    // The designed tab order; the labels take no focus.
    QWidget* previous = nullptr;
    // Each call links one neighbouring pair, so the pairs form a chain in the order listed; the
    // first control has no predecessor. The order differs from the layout: Save and Cancel come
    // before the bold box, OK and the colours.
    for (QWidget* control : std::initializer_list<QWidget*>{
             chkSmall, chkPrintToFile, txtFilename, txtDefExpDays, optNumbered, optUnnumbered,
             optDefinition, cmdSave, cmdCancel, chkBoldTerms, cmdOK, cbxBGColor, cbxTextColor}) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }

    for (QLineEdit* box : {txtFilename, txtDefExpDays})
        selectAllOnEntry(*box);

    // `clicked` is not sent when code sets the box, so formLoad() has to set the state of the file
    // name box itself.
    connect(chkPrintToFile, &QCheckBox::clicked, this, &frmPrefs::chkPrintToFileClick);
    // `activated` comes only from the user, never from the code; but the box
    // also sends it for a typed name that is in its list, once the typing is
    // finished (Enter, leaving the box). Only a pick runs the check: a pick
    // puts the entry's text into the edit text, which typing does not.
    for (QComboBox* box : {cbxBGColor, cbxTextColor}) {
        connect(box, &QComboBox::activated, this, [this, box] {
            if (!box->lineEdit()->isModified())
                colourPicked();
        });
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmPrefs::cmdOKClick);
    connect(cmdSave, &QPushButton::clicked, this, &frmPrefs::cmdSaveClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPrefs::cmdCancelClick);
}

void frmPrefs::formLoad()
{
    const Settings& settings = app_.settings;
    // The user can click only the definition option. A stored "NUM" or "UNNUM" is still selected
    // below, and storeValues() writes it back unless the user changes to the definition list.
    optNumbered->setEnabled(false);
    optUnnumbered->setEnabled(false);

    showCheck(*chkSmall, settings.PrintSmall);
    showCheck(*chkPrintToFile, settings.PrintToFile);
    showCheck(*chkBoldTerms, settings.BoldTerms);

    txtFilename->setText(settings.PrintFilename.text());
    txtFilename->setEnabled(chkPrintToFile->checkState() == Qt::Checked);

    // The fallback for a PubType that is none of the three known texts; storing the dialog then
    // writes "DEF".
    optDefinition->setChecked(true);
    txtDefExpDays->setText(QString::number(settings.DefExpDays));

    // The disabled options can be selected this way, and only this way.
    if (settings.PubType == u"DEF")
        optDefinition->setChecked(true);
    else if (settings.PubType == u"UNNUM")
        optUnnumbered->setChecked(true);
    else if (settings.PubType == u"NUM")
        optNumbered->setChecked(true);

    frame_.setTop(settings.PrefTop);
    frame_.setLeft(settings.PrefLeft);
    frame_.setHeight(settings.PrefHeight);
    frame_.setWidth(settings.PrefWidth);

    for (QComboBox* box : {cbxBGColor, cbxTextColor}) {
        // Emptied first, so that running formLoad() again leaves no entries from the earlier run.
        box->clear();
        fillColorList(*box);
    }
    // Shown only after the lists are filled, because clearing and filling a combo box can change
    // its current entry and edit text.
    showColour(*cbxBGColor, settings.BGColor.text());
    showColour(*cbxTextColor, settings.TextColor.text());

    chkSmall->setFocus(Qt::OtherFocusReason);
}

void frmPrefs::chkPrintToFileClick()
{
    // Only a tick enables the box; a greyed state does not. Disabling keeps the text, and
    // storeValues() still stores it.
    txtFilename->setEnabled(chkPrintToFile->checkState() == Qt::Checked);
}

void frmPrefs::colourPicked()
{
    // Compares the exact texts, so names that differ only in letter case count as different. This
    // only warns: storeValues() accepts equal colours.
    if (cbxBGColor->currentText() == cbxTextColor->currentText())
        app_.messages().information(SameColours);
}

bool frmPrefs::storeValues()
{
    Settings& settings = app_.settings;
    settings.PrintSmall = checkValue(*chkSmall);
    settings.PrintToFile = checkValue(*chkPrintToFile);
    if (optDefinition->isChecked())
        settings.PubType = QStringLiteral("DEF");
    else if (optUnnumbered->isChecked())
        settings.PubType = QStringLiteral("UNNUM");
    else if (optNumbered->isChecked())
        settings.PubType = QStringLiteral("NUM");

    const QString typedDays = txtDefExpDays->text();
    // The range applies after rounding: "32767.4" becomes 32767 and is stored, while "32767.5"
    // goes to the even 32768 and is refused. The typed text is kept for the message, which quotes
    // it unless it is blank.
    const std::optional<std::int16_t> days = roundedInt16(typedDays);
    if (!days) {
        app_.messages().information(
            typedDays.trimmed().isEmpty()
                ? QStringLiteral("Default Expire Days is empty. Type a number of days from -32768 "
                                 "to 32767.")
                : QStringLiteral("Default Expire Days must be a number of days from -32768 to "
                                 "32767; \"%1\" is not.")
                      .arg(typedDays));
        // Takes the user back to the text to correct; the false result stops both OK and Save
        // before they close the dialog.
        txtDefExpDays->setFocus(Qt::OtherFocusReason);
        return false;
    }
    settings.DefExpDays = *days;

    settings.BoldTerms = checkValue(*chkBoldTerms);
    // Takes the edit text and not the list's entry, so a typed name that is not in the list is
    // stored as typed.
    settings.BGColor = cbxBGColor->currentText();
    settings.TextColor = cbxTextColor->currentText();
    settings.PrintFilename = txtFilename->text();
    return true;
}

void frmPrefs::cmdOKClick()
{
    if (storeValues())
        accept();
}

void frmPrefs::cmdSaveClick()
{
    if (!storeValues())
        return;
    // Closing may delete the dialog once control returns to the event loop.
    const std::function<void()> save = saveSettings_;
    // The dialog closes before the save function runs. From here on only the local copy is used,
    // so a save that runs an event loop can't lose the function together with the dialog. The
    // function is called without a test, so the constructor must be given a callable one.
    accept();
    save();
}

void frmPrefs::cmdCancelClick()
{
    // Nothing has to be undone for the controls, since their values reach the settings only
    // through storeValues(). Closing the window by its close box also ends in reject().
    reject();
}

} // namespace dexil
