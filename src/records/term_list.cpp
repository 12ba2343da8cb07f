#include "term_list.h"

#include "glossary_order.h"
#include "run_merge.h"
#include "shown_record.h"

namespace dexil {

TermList sortedTerms(RecordSet& set)
{
    TermList list;
    if (!set.isOpen())
        return list;
    ShownRecordGuard shown(set);
    try {
        // Read in one pass, from the term's index where there is one, as
        // UTF-8 straight from the store. The index gives the terms close to
        // their sorted order whatever order the table holds them in, so the
        // sort is left to merge a few runs.
        struct Entry {
            QString term;
            qint64 place; // in the set, which settles terms that compare equal
        };
        std::vector<Entry> entries;
        entries.reserve(size_t(set.recordCount()));
        std::string text;
        set.walkInReadOrder({Field::ShortDesc}, [&](qint64 place, const StoredRecord& record) {
            text.clear();
            record.appendText(text, Field::ShortDesc);
            entries.push_back({QString::fromUtf8(text.data(), qsizetype(text.size())), place});
        });
        // Sorted as the glossary's sorted sets are, terms that compare
        // equal in the set's order.
        const QCollator collator = glossaryCollator();
        detail::mergeRuns(entries, [&collator](const Entry& a, const Entry& b) {
            const int compared = collator.compare(a.term, b.term);
            return compared != 0 ? compared < 0 : a.place < b.place;
        });
        list.terms.reserve(qsizetype(entries.size()));
        for (Entry& entry : entries)
            list.terms.push_back(std::move(entry.term));
    } catch (const DexilError& error) {
        list.terms.clear();
        list.failure = error;
    }
    if (auto notBack = shown.restore(); notBack && !list.failure)
        list.failure = notBack;
    return list;
}

} // namespace dexil
