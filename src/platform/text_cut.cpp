/*
 * Counts and cuts UTF-16 text by code points, with one shared test for surrogate pairs so that
 * counting and cutting agree.
 */
#include "text_cut.h"

namespace dexil {

namespace {

bool pairAt(QStringView text, qsizetype unit)
{
    return text[unit].isHighSurrogate() && unit + 1 < text.size() &&
           text[unit + 1].isLowSurrogate();
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype characters = text.size();
    // Starts from the unit count and takes one off for each pair: "a", a pair and "b" are 4 units,
    // so 3 characters. Skipping the pair's second half keeps it from being looked at again.
    for (qsizetype unit = 0; unit + 1 < text.size(); ++unit) {
        if (pairAt(text, unit)) {
            --characters;
            ++unit;
        }
    }
    return characters;
}

qsizetype unitsOfCharacters(QStringView text, qsizetype count, qsizetype* taken)
{
    qsizetype units = 0;
    qsizetype characters = 0;
    for (; units < text.size() && characters < count; ++characters)
        units += pairAt(text, units) ? 2 : 1;
    if (taken)
        *taken = characters;
    return units;
}

QString cutToCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    const qsizetype units = unitsOfCharacters(text, count);
    return units == text.size() ? text : text.left(units);
}

} // namespace dexil
