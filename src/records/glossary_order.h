#pragma once

#include <QCollator>
#include <QStringList>

namespace dexil {

// The order of the glossary's sorted record sets, of the page's category
// headings and of the windows' sorted term lists: the user's locale, letter
// case ignored. The store's SQL collation is built the same way, so a list
// and a sorted set put the same terms in the same order.
QCollator glossaryCollator();

// Sorts texts in that order; texts that compare equal keep their order.
void sortGlossaryTexts(QStringList& texts);

} // namespace dexil
