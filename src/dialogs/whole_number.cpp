/*
 * Turns a typed text into a 16-bit whole number, or into no value when it does not give one.
 */
#include "whole_number.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace dexil {

std::optional<std::int16_t> roundedInt16(const QString& text)
{
    const QString number = text.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The decimal point is always understood; the user's own decimal sign too.
    double value = QLocale::c().toDouble(number, &ok);
    if (!ok)
        value = QLocale().toDouble(number, &ok);
    // NaN must be stopped here: both range comparisons below are false for it, so it would reach
    // the cast.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    // Tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and is
    // refused.
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

} // namespace dexil
