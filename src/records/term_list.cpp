#include "term_list.h"

#include "glossary_order.h"
#include "shown_record.h"

namespace dexil {

TermList sortedTerms(RecordSet& set)
{
    TermList list;
    if (!set.isOpen())
        return list;
    ShownRecordGuard shown(set);
    try {
        if (set.recordCount() > 0) {
            for (set.moveFirst(); !set.atEnd(); set.moveNext())
                list.terms << set.text(u"ShortDesc");
        }
        // Sorted as the glossary's sorted sets are, not by QListWidget's own
        // sort, which sets terms that differ only in letter case apart and
        // is far too slow over a million terms.
        sortGlossaryTexts(list.terms);
    } catch (const DexilError& error) {
        list.terms.clear();
        list.failure = error;
    }
    if (auto notBack = shown.restore(); notBack && !list.failure)
        list.failure = notBack;
    return list;
}

} // namespace dexil
