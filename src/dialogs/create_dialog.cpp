/*
 * Asks for a file name and has createGlossary make the new database in the program folder. The
 * work is in cmdOKClick: the name is checked first, then the file is made without replacing
 * anything, and a second attempt that may replace follows only a Yes from the user. Problems are
 * told through the session's message service and leave the dialog open; success closes it as
 * accepted.
 */
#include "create_dialog.h"

#include "platform/message_service.h"
#include "platform/widgets/character_limit.h"
#include "platform/widgets/designed_controls.h"
#include "records/new_glossary.h"
#include "session/session.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dexil {

frmCreate::frmCreate(Session& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("frmCreate"));
    setWindowTitle(QStringLiteral("Create new database file"));
    setModal(false);
    useDesignedFont(*this);
    // The designed inner area and its place.
    placeInTwips(*this, 1995, 1695, 5310, 1470);
    createControls();
    // Has to follow createControls: txtNewName is null until then.
    txtNewName->setFocus(Qt::OtherFocusReason);
}

frmCreate::~frmCreate() = default;

void frmCreate::createControls()
{
    Label1 = designed(new QLabel(QStringLiteral("&Enter new name of file to create:"), this),
                      "Label1", 75, 300, 3090, 240);
    txtNewName = designed(new QLineEdit(this), "txtNewName", 3300, 225, 1740, 390);
    limitToCharacters(*txtNewName, NewGlossaryNameLength);
    // The label's mnemonic, Alt+E, moves the focus to the text box.
    Label1->setBuddy(txtNewName);
    cmdOK = designed(new QPushButton(QStringLiteral("&Ok"), this), "cmdOK", 3450, 900, 750, 390);
    // As the default button, OK is also pressed by Enter in the text box.
    cmdOK->setDefault(true);
    cmdCancel = designed(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel", 4275, 900,
                         750, 390);

    setTabOrder(txtNewName, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, &frmCreate::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCreate::cmdCancelClick);
}

void frmCreate::tell(const QString& text)
{
    app_.messages().information(text);
}

// The name is copied at the start, so the check, both attempts and the closing message use the
// same text.
void frmCreate::cmdOKClick()
{
    const QString name = txtNewName->text();
    if (const std::optional<DexilError> refused = newGlossaryNameProblem(name)) {
        tell(refused->text());
        txtNewName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reads the session's current file at each call, so a second attempt is given the file open at
    // that time. The same call serves both attempts; only the rule for an existing target differs.
    const auto create = [&](ExistingTarget existing) {
        createGlossary(QDir(app_.programFolder()), name, app_.inProgramFolder(app_.currentFile),
                       existing);
    };
    // Two levels, because a handler's own exceptions pass its try by: the inner one deals with
    // FileExists alone, while the outer one tells other errors, those of the replacing attempt
    // included.
    try {
        try {
            create(ExistingTarget::Refuse);
        } catch (const DexilError& error) {
            if (error.number() != ErrorNumber::FileExists)
                throw;
            // No answers No, and the user may type another name.
            if (app_.messages().question(
                    error.text() + QStringLiteral(" Do you want to replace it?")) != Answer::Yes)
                return;
            create(ExistingTarget::Replace);
        }
    } catch (const DexilError& error) {
        tell(error.text());
        return;
    }
    tell(QStringLiteral("Done creating file ") + name);
    accept();
}

// Esc ends in the same reject(), by QDialog's own handling.
void frmCreate::cmdCancelClick()
{
    reject();
}

} // namespace dexil
