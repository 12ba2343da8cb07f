/*
 * Gathers the user's choices for one page, runs publishPage with them and tells how it went. The
 * controls are built once; after that, becoming the active window refills most of them from the
 * session's settings, except on return from a message of the dialog's own. OK checks the name,
 * tries the target file, publishes, puts the main window's record back and only then shows
 * messages. Success closes the dialog, while a failure leaves it open with its choices intact. Two
 * flags, set around messages and on loss of activation, tell those two kinds of return apart.
 */
#include "publish_dialog.h"

#include "colour_list.h"
#include "get_field.h"
#include "page_file.h"
#include "page_style.h"
#include "platform/clock.h"
#include "platform/message_service.h"
#include "platform/widgets/character_limit.h"
#include "platform/widgets/designed_controls.h"
#include "platform/widgets/select_on_entry.h"
#include "publish_report.h"
#include "records/record_model.h"
#include "records/shown_record.h"
#include "session/session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace dexil {

namespace {

constexpr int ItemsPerPageLength = 4;

const QString NotWritten = QStringLiteral("The page was not written.\n");

// The buddy gives the "&" letter of the caption its effect: Alt with that letter moves the focus
// to the buddy. So the field has to exist before its label is made.
QLabel* label(const char* name, const char* caption, QWidget* buddy)
{
    auto* text = named(new QLabel(QString::fromLatin1(caption)), name);
    text->setBuddy(buddy);
    return text;
}

// The list stays without colour names here; formActivate fills it at each activation.
QComboBox* colourBox(const char* name)
{
    auto* box = named(new QComboBox, name);
    prepareColourBox(*box);
    return box;
}

} // namespace

// Passes an empty function, which cmdOKClick tests for before calling: a changed page style then
// stays in the session's settings and is not saved from here.
frmPublish::frmPublish(Session& app, QWidget* parent) : frmPublish(app, {}, parent) {}

// Keeps a reference to the session, which must outlive the dialog. File name and title get their
// first texts here and nowhere else, so what the user types in them survives each later
// activation.
frmPublish::frmPublish(Session& app, std::function<void()> saveSettings, QWidget* parent)
    : QDialog(parent), app_(app), saveSettings_(std::move(saveSettings))
{
    setObjectName(QStringLiteral("frmPublish"));
    setWindowTitle(QStringLiteral("Publish HTML pages"));
    // The user can work in other windows while this one is open, which is why the controls are
    // refilled on activation and not just once.
    setModal(false);
    createControls();

    txtPubFilename->setText(app_.dbBaseName + QStringLiteral(".htm"));
    txtTitle->setText(QStringLiteral("Title"));
}

frmPublish::~frmPublish() = default;

// Widgets are created without a parent and get one when their layout is installed on the dialog or
// on Frame1, so each must be added to a layout to be shown in place and deleted with the dialog.
void frmPublish::createControls()
{
    txtPubFilename = named(new QLineEdit, "txtPubFilename");
    lblPubFilename = label("lblPubFilename", "&Default publish filename:", txtPubFilename);

    optNumbered = named(new QRadioButton(QStringLiteral("&Numbered list")), "optNumbered");
    optUnnumbered = named(new QRadioButton(QStringLiteral("&Unnumbered list")), "optUnnumbered");
    optDefinition = named(new QRadioButton(QStringLiteral("De&finition list")), "optDefinition");
    // The page is always a definition list; the other two forms only show
    // what the settings ask for.
    optNumbered->setEnabled(false);
    optUnnumbered->setEnabled(false);
    // An exclusive group: checking one form unchecks the other two, which formActivate relies on.
    // The sort buttons exclude each other separately, through their shared parent Frame1.
    listForm_ = new QButtonGroup(this);
    for (QRadioButton* option : {optNumbered, optUnnumbered, optDefinition})
        listForm_->addButton(option);
    lblPublishAs = named(new QLabel(QStringLiteral("Publish as:")), "lblPublishAs");

    txtItemsPerPage = named(new QLineEdit, "txtItemsPerPage");
    limitToCharacters(*txtItemsPerPage, ItemsPerPageLength);
    lblItemsPerPage = label("lblItemsPerPage", "&Records per page:", txtItemsPerPage);
    // Pages are never split, so the count is kept but not offered.
    txtItemsPerPage->setVisible(false);
    lblItemsPerPage->setVisible(false);

    cmdOK = named(new QPushButton(QStringLiteral("&Ok")), "cmdOK");
    // Enter in a text box then presses Ok.
    cmdOK->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");

    Frame1 = named(new QGroupBox(QStringLiteral("Sort options")), "Frame1");
    optTerm = named(new QRadioButton(QStringLiteral("by Short Term")), "optTerm");
    optCat = named(new QRadioButton(QStringLiteral("by Category")), "optCat");
    auto* sortLayout = new QHBoxLayout(Frame1);
    sortLayout->addWidget(optTerm);
    sortLayout->addWidget(optCat);
    optTerm->setChecked(true);

    txtTitle = named(new QLineEdit, "txtTitle");
    limitToCharacters(*txtTitle, PageOptions::TitleLength);
    lblTitle = label("lblTitle", "Ent&er page title:", txtTitle);

    chkBoldTerms = named(new QCheckBox(QStringLiteral("&Bold terms?")), "chkBoldTerms");

    cbxBGColor = colourBox("cbxBGColor");
    lblBGColor = label("lblBGColor", "Back&ground Color", cbxBGColor);
    cbxTextColor = colourBox("cbxTextColor");
    lblTextColor = label("lblTextColor", "Te&xt Color", cbxTextColor);

    // Below the designed controls, so they keep their places.
    chkModernPage = named(new QCheckBox(QStringLiteral("&Modern page")), "chkModernPage");
    chkModernPage->setToolTip(QStringLiteral("An HTML5 page with a letter index and a search box"));

    // A label is added at `row` and its field at `row++`, so the two share a row and the count
    // moves on once per pair.
    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(lblPubFilename, row, 0);
    fields->addWidget(txtPubFilename, row++, 1);
    auto* listForms = new QVBoxLayout;
    for (QRadioButton* option : {optNumbered, optUnnumbered, optDefinition})
        listForms->addWidget(option);
    fields->addWidget(lblPublishAs, row, 0, Qt::AlignTop);
    fields->addLayout(listForms, row++, 1);
    fields->addWidget(lblItemsPerPage, row, 0);
    fields->addWidget(txtItemsPerPage, row++, 1);
    fields->addWidget(Frame1, row++, 0, 1, 2);
    fields->addWidget(lblTitle, row, 0);
    fields->addWidget(txtTitle, row++, 1);
    fields->addWidget(chkBoldTerms, row++, 1);
    fields->addWidget(lblBGColor, row, 0);
    fields->addWidget(cbxBGColor, row++, 1);
    fields->addWidget(lblTextColor, row, 0);
    fields->addWidget(cbxTextColor, row++, 1);
    fields->addWidget(chkModernPage, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    // Installing this layout and adding the others to it makes the controls children of the
    // dialog. The tab order below needs that, as setTabOrder links only widgets of one window.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    QWidget* previous = nullptr;
    // Chains each control to the one before it. Ok and Cancel come before the sort options here,
    // although they stand at the bottom of the dialog.
    for (QWidget* control : std::initializer_list<QWidget*>{
             txtPubFilename, optNumbered, optUnnumbered, optDefinition, txtItemsPerPage, cmdOK,
             cmdCancel, optTerm, optCat, txtTitle, chkBoldTerms, cbxBGColor, cbxTextColor,
             chkModernPage}) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }

    for (QLineEdit* box : {txtTitle, txtPubFilename, txtItemsPerPage})
        selectAllOnEntry(*box);

    connect(cmdOK, &QPushButton::clicked, this, &frmPublish::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPublish::cmdCancelClick);
}

// Discards choices not yet published: sort order, colours, bold and page style return to the
// settings or their defaults when the user comes back from another window.
void frmPublish::formActivate()
{
    txtItemsPerPage->setText(app_.settings.ItemsPerPage.text());

    // Checked first as the fallback: the comparison is exact, so "num" or an unknown text leaves
    // the definition list chosen.
    optDefinition->setChecked(true);
    const QString& type = app_.settings.PubType;
    if (type == u"NUM")
        optNumbered->setChecked(true);
    else if (type == u"UNNUM")
        optUnnumbered->setChecked(true);
    else if (type == u"DEF")
        optDefinition->setChecked(true);

    chkBoldTerms->setChecked(app_.settings.BoldTerms == 1);
    optTerm->setChecked(true);

    // Emptied before filling, or each activation would add the names once more. The colours are
    // shown after this loop because clearing also drops the selection.
    for (QComboBox* box : {cbxBGColor, cbxTextColor}) {
        box->clear();
        fillColorList(*box);
    }
    showColour(*cbxBGColor, app_.settings.BGColor.text());
    showColour(*cbxTextColor, app_.settings.TextColor.text());
    chkModernPage->setChecked(pageStyleSetting(app_.settings.PageStyle) == PageStyle::Modern);
}

// With the text "fruit.htm" this gives that file in the program folder; a text that is already an
// absolute path comes back unchanged.
QString frmPublish::outputPath() const
{
    // A name without a folder is one of the program folder, whatever the current folder is.
    return QDir(app_.programFolder()).absoluteFilePath(txtPubFilename->text());
}

// Run before anything touches the record set, so a bad name costs no walk over the records.
bool frmPublish::openHtmFile()
{
    // Only a trial: the run itself writes beside the file and renames, so
    // opening here leaves the old page as it is.
    std::optional<DexilError> refused = pageTargetProblem(outputPath(), app_.currentDb);
    PageFile file(outputPath());
    // Opened only when the target was not refused, so the first reason found is the one told.
    if (!refused)
        refused = file.open();
    if (refused) {
        tell(NotWritten + refused->text());
        return false;
    }
    file.cancel();
    return true;
}

void frmPublish::cmdOKClick()
{
    // Looks at the part before the first full stop, so ".htm" alone counts as no name.
    if (getField(txtPubFilename->text(), QStringLiteral("."), 1).isEmpty()) {
        tell(QStringLiteral("You need a publish filename."));
        return;
    }
    if (!openHtmFile())
        return;

    // Filled by position: title, background, text colour, order. The first three are all strings,
    // so swapping them would still compile.
    const PageOptions options{txtTitle->text(), cbxBGColor->currentText(),
                              cbxTextColor->currentText(), optCat->isChecked()};
    // The clock is read once, so every record's expiry is compared with the same moment however
    // long the run takes.
    const PageContext context{app_.settings.BoldTerms, app_.appTitle, app_.todayDate, app_.recCount,
                              app_.clock().now()};
    // The writers move the record set, and a run by category replaces it,
    // whether or not the page is finished; the main window's record is put
    // back by identity, never looked up by a term that may be shared or
    // retyped and not yet saved.
    ShownRecordGuard shown(app_.noteSet);
    PublishReport published;
    const PageStyle style = chkModernPage->isChecked() ? PageStyle::Modern : PageStyle::Designed;
    const std::optional<DexilError> failure = publishPage(
        outputPath(), app_.currentDb, app_.noteSet, options, context, &published, style);
    // Back on it before any message, so no other window can act on a
    // record set that is still out of place.
    const std::optional<DexilError> notBack = shown.restore();
    if (!failure)
        tell(QStringLiteral("Done writing HTML file.\n\n") + formatPublishReport(published));
    else
        tell(NotWritten + failure->text());
    if (notBack)
        report(*notBack);
    // The style of the page published is the one the next page starts with.
    if (!failure && pageStyleSetting(app_.settings.PageStyle) != style) {
        // Styles are compared as parsed, not as text: a setting with any text but "modern" already
        // means the designed page, so publishing a designed page leaves that text as it is.
        app_.settings.PageStyle = pageStyleName(style);
        if (saveSettings_)
            saveSettings_();
    }

    // A page that was not written leaves the dialog open, so the name can
    // be corrected and the run tried again.
    if (!failure)
        accept();
}

void frmPublish::cmdCancelClick()
{
    reject();
}

// The flag is up just while the message call runs, so changeEvent can tell that the dialog lost
// activation to its own message.
void frmPublish::tell(const QString& text)
{
    showingMessage_ = true;
    app_.messages().information(text);
    showingMessage_ = false;
}

// cmdOKClick calls this after the guard has tried to restore the record, so the key is that of
// wherever the set then stands.
void frmPublish::report(const DexilError& error)
{
    tell(errorReport(error, currentKey(app_.noteSet)));
}

// The event comes for both gaining and losing activation. After a failed run, the message takes
// activation with showingMessage_ true, so returningFromMessage_ becomes true; on return it is
// cleared and the refill skipped, keeping the user's choices for another try. Coming back from the
// main window finds it false and refills.
void frmPublish::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // Remembered at the loss, because showingMessage_ may already be false again when the
        // dialog regains activation.
        returningFromMessage_ = showingMessage_;
        return;
    }
    if (returningFromMessage_) {
        returningFromMessage_ = false;
        return;
    }
    formActivate();
}

// Plain Escape goes through the Cancel button, so both end in cmdCancelClick. Other keys, and
// Escape with a modifier, keep QDialog's handling, Enter for the default button included.
void frmPublish::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dexil
