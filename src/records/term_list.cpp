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
        // Read in one pass in the set's order, as UTF-8 straight from the store.
        std::vector<QString> terms;
        terms.reserve(size_t(set.recordCount()));
        std::string text;
        set.walk(set.recordCount(), {Field::ShortDesc}, [&](const StoredRecord& record) {
            text.clear();
            record.appendText(text, Field::ShortDesc);
            terms.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
        });
        // Sorted as the glossary's sorted sets are, terms that compare
        // equal in their stored order; the runs already in order are kept
        // as they are.
        const QCollator collator = glossaryCollator();
        detail::mergeRuns(terms, [&collator](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
        list.terms = QStringList(std::make_move_iterator(terms.begin()),
                                 std::make_move_iterator(terms.end()));
    } catch (const DexilError& error) {
        list.terms.clear();
        list.failure = error;
    }
    if (auto notBack = shown.restore(); notBack && !list.failure)
        list.failure = notBack;
    return list;
}

} // namespace dexil
