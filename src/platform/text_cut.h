#pragma once

#include <QString>

namespace dexil {

// Returns the first `count` characters of `text`, counting a surrogate pair
// as one character so that a cut never leaves half of one behind. A count of
// zero or less gives an empty text.
QString cutToCharacters(const QString& text, int count);

} // namespace dexil
