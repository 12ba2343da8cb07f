#pragma once

#include <QDate>
#include <QDateTime>

namespace dexil {

// The source of the current date and time, so that tests can fix "today".
class Clock {
public:
    virtual ~Clock() = default;

    // The local date and time.
    virtual QDateTime now() const = 0;

    // The local date of now().
    QDate today() const;
};

// The computer's own clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace dexil
