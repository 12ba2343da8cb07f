/*
 * Shows modal message boxes and turns the pressed button into an Answer. A watch on focus changes
 * remembers the last active window that is not a message box, and owner() picks the box's parent
 * from that memory when no such window is active now. Each message method finds the owner, records
 * its focus, and then runs the box; the focus goes back as the method returns.
 */
#include "qt_message_service.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <utility>

namespace dexil {

namespace {

// The top-level widget shown in a window of the window system, if any.
QWidget* widgetOf(const QWindow* window)
{
    // Needed because windowHandle() is null for a widget with no native window yet: a null
    // `window` would match such a widget.
    if (!window)
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

bool isMessageBox(const QWidget* window)
{
    return qobject_cast<const QMessageBox*>(window) != nullptr;
}

// Gives the focus back, once a box has closed, to the window it belonged to
// and in it to the widget that had the focus when the box opened.
class FocusReturn {
public:
    // Must be built before the box opens, while focusWidget() still names the widget in use. Both
    // pointers are guarded, since the box runs an event loop in which either widget may be
    // destroyed.
    explicit FocusReturn(QWidget* window)
        : window_(window), focus_(window ? window->focusWidget() : nullptr)
    {
    }
    ~FocusReturn()
    {
        if (!window_ || !window_->isVisible())
            return;
        // The widget may have been moved to another window, hidden or disabled meanwhile; then
        // only the window is activated.
        if (focus_ && focus_->window() == window_ && focus_->isVisible() && focus_->isEnabled())
            focus_->setFocus(Qt::ActiveWindowFocusReason);
        window_->activateWindow();
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

} // namespace

QtMessageService::QtMessageService(QWidget* parent, std::function<QString()> title)
    : parent_(parent), title_(std::move(title))
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::focusWindowChanged, &watch_,
                         [this](QWindow* window) { windowActivated(window); });
        // The signal reports changes only, so a window that already has the focus is recorded
        // here.
        windowActivated(QGuiApplication::focusWindow());
    }
}

QtMessageService::QtMessageService(QWidget* parent, const QString& title)
    : QtMessageService(parent, [title] { return title; })
{
}

void QtMessageService::setParent(QWidget* parent)
{
    parent_ = parent;
}

void QtMessageService::windowActivated(QWindow* window)
{
    // Null when the focus leaves the program, which keeps the window remembered before.
    QWidget* widget = widgetOf(window);
    if (widget && !isMessageBox(widget))
        lastActive_ = widget;
}

QWidget* QtMessageService::owner() const
{
    QWidget* window = QApplication::activeWindow();
    if (!window || isMessageBox(window))
        window = lastActive_;
    // Climbs from a hidden window to the one owning it until one is visible; when none is, parent_
    // serves, which may be null.
    while (window && !window->isVisible()) {
        QWidget* above = window->parentWidget();
        window = above ? above->window() : nullptr;
    }
    return window ? window : parent_.data();
}

void QtMessageService::information(const QString& text)
{
    QWidget* window = owner();
    const FocusReturn focusBack(window);
    QMessageBox::information(window, title_ ? title_() : QString(), text);
}

Answer QtMessageService::question(const QString& text)
{
    QWidget* window = owner();
    const FocusReturn focusBack(window);
    const QMessageBox::StandardButton pressed =
        QMessageBox::question(window, title_ ? title_() : QString(), text,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any result but Yes counts as No.
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtMessageService::questionWithCancel(const QString& text, Answer defaultAnswer)
{
    QWidget* window = owner();
    const FocusReturn focusBack(window);
    const QMessageBox::StandardButton preset = defaultAnswer == Answer::Yes  ? QMessageBox::Yes
                                               : defaultAnswer == Answer::No ? QMessageBox::No
                                                                             : QMessageBox::Cancel;
    const QMessageBox::StandardButton pressed =
        QMessageBox::question(window, title_ ? title_() : QString(), text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, preset);
    switch (pressed) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace dexil
