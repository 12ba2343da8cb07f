/*
 * Shows one line of text, or a wrapped few, with an OK button in a window of its own. The owner
 * sets the text with setMessage() and can disable OK with setOKEnabled(); OK closes the window.
 */
#include "message_window.h"

#include "platform/widgets/designed_controls.h"

#include <QLabel>
#include <QPushButton>

namespace dexil {

frmMsg::frmMsg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog), frame_(*this, 3255, 1740, 4920, 1875)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Messages"));
    useDesignedFont(*this);

    lblMsg = designed(new QLabel(this), "lblMsg", 375, 300, 4215, 540);
    lblMsg->setWordWrap(true);
    // A label paints no background by default, so without this the grey set below would not show.
    lblMsg->setAutoFillBackground(true);
    QPalette grey = lblMsg->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    lblMsg->setPalette(grey);
    cmdOK = designed(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", 2100, 1275, 765, 390);
    connect(cmdOK, &QPushButton::clicked, this, &frmMsg::cmdOK_Click);

    frame_.apply();
}

frmMsg::~frmMsg() = default;

void frmMsg::setMessage(const QString& text)
{
    lblMsg->setVisible(true);
    lblMsg->setText(text);
}

QString frmMsg::message() const
{
    return lblMsg->text();
}

void frmMsg::setOKEnabled(bool enabled)
{
    cmdOK->setEnabled(enabled);
}

void frmMsg::cmdOK_Click()
{
    close();
}

} // namespace dexil
