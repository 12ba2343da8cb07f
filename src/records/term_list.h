#pragma once

#include "record_store.h"

#include <QStringList>
#include <optional>

namespace dexil {

// Every record's short term, duplicates included, in the glossary's sorted
// order: what the windows that list the terms show (the reports window, the
// key picker). On a failure of the store the list is empty and the failure
// is given instead.
struct TermList {
    QStringList terms;
    std::optional<DexilError> failure;
};

// Walks the shared set for its terms and puts it back on the record the
// main window shows before returning. A set that is not open gives an empty
// list and no failure.
TermList sortedTerms(RecordSet& set);

} // namespace dexil
