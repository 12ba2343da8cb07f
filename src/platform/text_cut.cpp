#include "text_cut.h"

namespace dexil {

QString cutToCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    qsizetype units = 0;
    int characters = 0;
    while (units < text.size() && characters < count) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
        ++characters;
    }
    return units == text.size() ? text : text.left(units);
}

} // namespace dexil
