/*
 * Builds the about box from positions and sizes in twips and, on activation, sets its title and
 * centres three of its controls. The constructor makes the controls under fixed object names, then
 * applies the frame. changeEvent tells when the box becomes the active window and calls
 * formActivate, which finds the controls by those names and works out their left edges from the
 * frame's width.
 */
#include "about_box.h"

#include "dexil_version.h"
#include "platform/widgets/designed_controls.h"
#include "session/session.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace dexil {

namespace {

// Ties a control's object name to its designed width. Each name must be one the constructor passes
// to designed(), since formActivate uses what findChild gives without testing it for null.
struct Centred {
    const char* name;
    int width; // twips
};

// In the order they are centred.
constexpr Centred CentredControls[] = {{"cmdOK", 750}, {"Label2", 3765}, {"lblTitle", 3165}};

} // namespace

frmAbout::frmAbout(Session& app, QWidget* parent)
    : QDialog(parent), app_(app), frame_(*this, 3225, 2235, 5385, 2760)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About " DEXIL_PROGRAM_NAME));
    setModal(false);
    useDesignedFont(*this);

    lblTitle = designed(new QLabel(QStringLiteral(DEXIL_PROGRAM_NAME), this), "lblTitle", 975, 300,
                        3165, 465);
    // Starts from a copy of the label's own font, so the title differs from it only in size.
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(13.5);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2 = designed(new QLabel(QStringLiteral("Questions and ideas: the Dexil project"), this),
                      "Label2", 750, 1050, 3765, 240);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1 = designed(new QLabel(QStringLiteral("This program automatically creates html pages by "
                                                "using the records in a database to make an HTML "
                                                "definition list."),
                                 this),
                      "Label1", 375, 1425, 4590, 690);
    Label1->setWordWrap(true);
    cmdOK = designed(new QPushButton(QStringLiteral("OK"), this), "cmdOK", 2025, 2325, 750, 390);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOKClick);

    frame_.apply();
}

frmAbout::~frmAbout() = default;

// Reads appTitle at each activation, so a title changed meanwhile appears the next time the box
// becomes active; until the first one the label holds the program name.
void frmAbout::formActivate()
{
    lblTitle->setText(app_.appTitle);
    for (const Centred& control : CentredControls) {
        auto* widget = findChild<QWidget*>(QString::fromLatin1(control.name));
        // Only the left edge changes. In a frame 5385 twips wide, Label2 goes to (5385 - 3765) / 2
        // = 810 twips and lblTitle to 1110, each then turned into pixels.
        widget->move(twipsToPixelsX(*this, (frame_.width() - control.width) / 2), widget->y());
    }
}

void frmAbout::cmdOKClick()
{
    close();
}

void frmAbout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends ActivationChange when a window loses activation as well as when it gains it;
    // isActiveWindow() leaves only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
}

} // namespace dexil
