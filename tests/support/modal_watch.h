#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace dexil::test {

// Runs `open`, which shows a modal window of type W and waits for it, and
// hands that window to `handle` as soon as it appears, to be looked at and
// closed. False when no such window appeared within five seconds.
template <typename W>
bool whileModalIsOpen(const std::function<void()>& open, const std::function<void(W&)>& handle)
{
    bool found = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!window) {
            if (waited.elapsed() > 5000)
                poll.stop();
            return;
        }
        poll.stop();
        found = true;
        handle(*window);
    });
    poll.start();
    open();
    return found;
}

} // namespace dexil::test
