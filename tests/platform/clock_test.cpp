/*
 * Checks that SystemClock reads a local time lying between two direct readings of the system's
 * time, and that today() follows now() over midnight.
 */
#include "fake_clock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace dexil {
namespace {

TEST(SystemClock, TellsTheCurrentLocalTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = SystemClock().now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
}

TEST(Clock, TodayIsTheDateOfNow)
{
    test::FakeClock clock(QDateTime(QDate(1997, 3, 1), QTime(23, 59, 59)));
    EXPECT_EQ(clock.today(), QDate(1997, 3, 1));
    // One second later, yet a new day: a date kept from the first call would show here.
    clock.setNow(QDateTime(QDate(1997, 3, 2), QTime(0, 0)));
    EXPECT_EQ(clock.today(), QDate(1997, 3, 2));
}

} // namespace
} // namespace dexil
