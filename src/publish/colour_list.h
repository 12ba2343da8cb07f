#pragma once

class QComboBox;
class QString;

namespace dexil {

// Adds the ten colour names offered for a page's colours to the box, which
// keeps its list sorted. What the box already holds stays, so a box filled
// twice holds every name twice: a caller that refills a box clears it first.
void fillColorList(QComboBox& box);

// Makes the box a colour box: any name may be typed, and a typed name is
// used as it is without joining the list (nor being completed into a listed
// one, which would count as picking it).
void prepareColourBox(QComboBox& box);

// Shows `name` in the box, as its list entry when it has one.
void showColour(QComboBox& box, const QString& name);

} // namespace dexil
