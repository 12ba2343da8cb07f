#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace dexil {

// A decimal number typed by the user, blanks around it ignored, rounded to
// the nearest whole number (a value exactly halfway goes to the even
// neighbour) as a 16-bit integer: " 45 " is 45, "12.6" is 13, "2.5" is 2.
// std::nullopt for an empty text, a text that is no number, or a value that
// lies outside -32768...32767 once rounded.
std::optional<std::int16_t> roundedInt16(const QString& text);

} // namespace dexil
