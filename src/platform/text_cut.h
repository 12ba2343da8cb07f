#pragma once

#include <QString>
#include <QStringView>

namespace dexil {

// Every length the program gives in characters (the short term's 50, the
// settings' widths, the text boxes' maxima, the report's columns) counts
// Unicode code points: a surrogate pair is one character, and so is a
// surrogate without its partner. A combining mark is a character of its own,
// as a code point is; a cut may fall between a letter and its accent, never
// inside a code point.

// The number of characters in `text`.
qsizetype characterCount(QStringView text);

// The number of UTF-16 units that the first `count` characters of `text`
// take (all of it when it holds fewer). `taken`, when given, receives how
// many characters that is.
qsizetype unitsOfCharacters(QStringView text, qsizetype count, qsizetype* taken = nullptr);

// Returns the first `count` characters of `text`, counting a surrogate pair
// as one character so that a cut never leaves half of one behind. A count of
// zero or less gives an empty text.
QString cutToCharacters(const QString& text, qsizetype count);

} // namespace dexil
