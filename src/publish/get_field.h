#pragma once

#include <QString>

namespace dexil {

// The n-th piece (from 1) of text cut at each delimiter: the text before the
// first delimiter, between the first and the second, and so on. A piece is
// only returned when the delimiter that ends it is there, so the last piece
// never is, and a text without the delimiter has an empty first piece.
QString getField(const QString& text, const QString& delimiter, int n);

} // namespace dexil
