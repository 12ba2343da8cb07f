/*
 * Reads the local time through Qt.
 */
#include "clock.h"

namespace dexil {

QDate Clock::today() const
{
    // Virtual call, so overriding now() also changes today().
    return now().date();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

} // namespace dexil
