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

// Compares two UTF-8 texts in that order with `collator`, one made by
// glossaryCollator(). A collator is used by one thread at a time: a thread
// that sorts beside another makes its own.
int compareGlossaryTexts(const QCollator& collator, const char* text1, int length1,
                         const char* text2, int length2);

} // namespace dexil
