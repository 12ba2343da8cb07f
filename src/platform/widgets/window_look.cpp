#include "window_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace dexil {

namespace {

// The text of a caption as drawn: an access key's "&" is not drawn, a
// doubled "&&" is one.
QString drawnText(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

int labelWidth(const QLabel& label)
{
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText)
        return 0;
    const QFontMetrics metrics(label.font());
    // A label shows "&" as an access key only when it has a buddy.
    const QString text = label.buddy() ? drawnText(label.text()) : label.text();
    int textWidth = 0;
    if (label.wordWrap()) {
        // A wrapped label needs room for its longest word on a line.
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            textWidth = std::max(textWidth, metrics.horizontalAdvance(word));
    } else {
        textWidth = metrics.horizontalAdvance(text);
    }
    int indent = 0;
    if (label.indent() > 0)
        indent = label.indent();
    else if (label.indent() < 0 && label.frameWidth() > 0)
        indent = metrics.horizontalAdvance(u'x') / 2;
    const QMargins margins = label.contentsMargins();
    return textWidth + 2 * label.margin() + indent + margins.left() + margins.right();
}

// Grows `control` to hold its caption, keeping its place and height.
void fit(QWidget& control)
{
    if (control.isWindow())
        return;
    const int needed = captionWidth(control);
    if (needed <= control.width())
        return;
    control.resize(needed, control.height());
}

// Watches every widget of the program for the moments a caption can stop
// fitting: placed or resized, shown, given another type, or (for a shown
// window) another text, which Qt announces to the parent as a layout request.
class CaptionFitter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::Polish:
            if (watched->isWidgetType())
                fit(*static_cast<QWidget*>(watched));
            break;
        case QEvent::LayoutRequest:
            if (watched->isWidgetType()) {
                for (QObject* child : watched->children()) {
                    if (child->isWidgetType())
                        fit(*static_cast<QWidget*>(child));
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

int captionWidth(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return labelWidth(*label);
    // Check boxes and option buttons: the room their style gives the
    // indicator and its gap, and the caption beside them.
    const bool radio = qobject_cast<const QRadioButton*>(&control) != nullptr;
    if (!radio && !qobject_cast<const QCheckBox*>(&control))
        return 0;
    const auto& button = static_cast<const QAbstractButton&>(control);
    if (button.text().isEmpty())
        return 0;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect contents = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, &button);
    const QFontMetrics metrics(button.font());
    return button.width() - contents.width() + metrics.horizontalAdvance(drawnText(button.text()));
}

void useWindowLook(QApplication& application)
{
    QFont font(QString::fromLatin1(WindowFontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(WindowFontPoints);
    QApplication::setFont(font);
    application.installEventFilter(new CaptionFitter(&application));
}

} // namespace dexil
