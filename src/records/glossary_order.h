#pragma once

#include <QCollator>
#include <QStringList>

namespace dexil {

// The order of the glossary's sorted record sets, of the page's category
// headings and of the windows' sorted term lists: the user's locale (the
// Unicode root collation where the locale is C or POSIX), letter case
// ignored. The store's SQL collation is this one, so a list and a sorted set
// put the same terms in the same order.
QCollator glossaryCollator();

// Sorts texts in that order; texts that compare equal keep their order.
void sortGlossaryTexts(QStringList& texts);

} // namespace dexil
