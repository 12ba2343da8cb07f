#include "message_window.h"

#include "platform/widgets/designed_controls.h"
#include "platform/widgets/window_look.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>

namespace dexil {

namespace {

// The designed window and places, in twips: the text's and the button's
// margins, down the window and across it.
constexpr int DesignedWidth = 4920;
constexpr int DesignedHeight = 1875;
constexpr int TextLeft = 375;
constexpr int TextTop = 300;
constexpr int TextWidth = 4215;
constexpr int TextHeight = 540;
constexpr int OKLeft = 2100;
constexpr int OKTop = 1275;
constexpr int OKWidth = 765;
constexpr int OKHeight = 390;
// The least a margin shrinks to in a window smaller than designed.
constexpr int LeastGap = 120;

// Shares `length` pixels out between margins and a content that takes the
// rest. Each margin starts at its designed length; when the content would
// get less than `leastContent`, the margins give up room, in the order
// given, down to `leastGap` each. Returns the content's length.
int shareOut(int length, std::initializer_list<int*> margins, int leastGap, int leastContent)
{
    int content = length;
    for (const int* margin : margins)
        content -= *margin;
    for (int* margin : margins) {
        if (content >= leastContent)
            break;
        const int given = std::clamp(leastContent - content, 0, std::max(*margin - leastGap, 0));
        *margin -= given;
        content += given;
    }
    return std::max(content, 0);
}

} // namespace

frmMsg::frmMsg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog),
      frame_(*this, 3255, 1740, DesignedWidth, DesignedHeight)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Messages"));
    useDesignedFont(*this);

    // The message label scrolls within its designed place when its text
    // needs more room than the window gives it.
    scrMsg = designed(new QScrollArea(this), "scrMsg", TextLeft, TextTop, TextWidth, TextHeight);
    scrMsg->setFrameShape(QFrame::NoFrame);
    scrMsg->setWidgetResizable(true);
    lblMsg = named(new QLabel, "lblMsg");
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setAutoFillBackground(true);
    QPalette grey = lblMsg->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::WindowText, Qt::black);
    lblMsg->setPalette(grey);
    scrMsg->setWidget(lblMsg);
    cmdOK = designed(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", OKLeft, OKTop, OKWidth,
                     OKHeight);
    connect(cmdOK, &QPushButton::clicked, this, &frmMsg::cmdOKClick);

    // The button and one line of text always fit.
    const int gap = twipsToPixelsY(*this, LeastGap);
    setMinimumSize(cmdOK->width() + 2 * gap,
                   3 * gap + lblMsg->fontMetrics().lineSpacing() + cmdOK->height());

    frame_.apply();
    formResize();
}

frmMsg::~frmMsg() = default;

void frmMsg::setMessage(const QString& text)
{
    lblMsg->setVisible(true);
    lblMsg->setText(text);
    // The scroll area gives the label at least the room its longest word
    // needs (more scrolls across), as every caption here gets it.
    lblMsg->setMinimumWidth(captionWidth(*lblMsg));
}

QString frmMsg::message() const
{
    return lblMsg->text();
}

void frmMsg::setOKEnabled(bool enabled)
{
    cmdOK->setEnabled(enabled);
    // Enter and Esc go to the window once its result is there.
    if (enabled && isVisible())
        cmdOK->setFocus(Qt::OtherFocusReason);
}

void frmMsg::cmdOKClick()
{
    close();
}

void frmMsg::keyPressEvent(QKeyEvent* event)
{
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                  event->key() == Qt::Key_Escape)) {
        // What OK does, and only while OK can be pressed.
        if (cmdOK->isEnabled())
            cmdOK->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMsg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown by work the user started: what they type next is for this window.
    activateWindow();
    if (cmdOK->isEnabled())
        cmdOK->setFocus(Qt::OtherFocusReason);
}

void frmMsg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    formResize();
}

void frmMsg::formResize()
{
    // At the designed size the text and the button sit at their designed
    // places. A larger window gives the text the room, the button keeping
    // to the bottom edge and the middle; a smaller one takes the room from
    // the margins first, then from the text, never from the button.
    const auto x = [this](int twips) { return twipsToPixelsX(*this, twips); };
    const auto y = [this](int twips) { return twipsToPixelsY(*this, twips); };
    const int leastLine = lblMsg->fontMetrics().lineSpacing();

    int left = x(TextLeft);
    int right = x(DesignedWidth - TextLeft - TextWidth);
    const int textWidth = shareOut(width(), {&right, &left}, x(LeastGap), leastLine);

    int top = y(TextTop);
    int between = y(OKTop - TextTop - TextHeight);
    int bottom = y(DesignedHeight - OKTop - OKHeight);
    const int okHeight = cmdOK->height();
    const int textHeight =
        shareOut(height() - okHeight, {&between, &bottom, &top}, y(LeastGap), y(TextHeight));
    scrMsg->setGeometry(left, top, textWidth, textHeight);

    const int okWidth = cmdOK->width();
    const int okLeft = x(OKLeft) + (width() - x(DesignedWidth)) / 2;
    const int margin = std::min(x(LeastGap), std::max((width() - okWidth) / 2, 0));
    cmdOK->move(std::clamp(okLeft, margin, std::max(width() - okWidth - margin, margin)),
                std::max(height() - bottom - okHeight, 0));
}

} // namespace dexil
