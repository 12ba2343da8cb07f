#pragma once

class QLineEdit;

namespace dexil {

// Lets the box hold at most `count` characters (code points; see
// characterCount). QLineEdit's own maximum counts UTF-16 units, which would
// refuse a term of 50 emoji and cut a character outside the basic plane in
// half. As with that maximum, what is typed or pasted beyond the limit is
// dropped from the end of the insertion, the text around it stays, and a
// text set by the program is cut to the limit.
void limitToCharacters(QLineEdit& box, int count);

} // namespace dexil
