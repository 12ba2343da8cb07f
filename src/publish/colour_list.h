#pragma once

class QComboBox;

namespace dexil {

// Adds the ten colour names offered for a page's colours to the box, which
// keeps its list sorted. What the box already holds stays, so a box filled
// twice holds every name twice: a caller that refills a box clears it first.
void Fill_ColorList(QComboBox& box);

} // namespace dexil
