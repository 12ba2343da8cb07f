#pragma once

#include "platform/clock.h"

#include <QDateTime>

namespace dexil::test {

// A clock that shows whatever time the test sets.
class FakeClock final : public Clock {
public:
    FakeClock() = default;
    explicit FakeClock(const QDateTime& now) : now_(now) {}

    void setNow(const QDateTime& now) { now_ = now; }
    QDateTime now() const override { return now_; }

private:
    QDateTime now_;
};

} // namespace dexil::test
