/*
 * Selects a line edit's text by an event filter that is the box's own child, so it lives exactly
 * as long as the box can send events.
 */
#include "select_on_entry.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace dexil {

namespace {

class SelectOnEntry final : public QObject {
public:
    explicit SelectOnEntry(QLineEdit& box) : QObject(&box), box_(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &box_ && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            QLineEdit* box = &box_;
            // With the box as the timer's context, a box destroyed before the event loop runs
            // drops the call.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }

private:
    QLineEdit& box_;
};

} // namespace

void selectAllOnEntry(QLineEdit& box)
{
    box.installEventFilter(new SelectOnEntry(box));
}

} // namespace dexil
