#pragma once

#include "platform/batch_queue.h"
#include "platform/dexil_error.h"
#include "records/record_store.h"

#include <QString>
#include <optional>

namespace dexil {

// One entry of a definition list, made ready to be stored on the thread
// that reads the list: its term, and its record with the fields converted
// for writing, or the reason the record cannot be stored.
struct ImportEntry {
    QString term;
    NewRecord record;
    std::optional<DexilError> refusal;
};

// Hands entries read on one thread to the thread that stores them, a batch
// at a time, a few batches at most.
using EntryQueue = BatchQueue<ImportEntry>;

} // namespace dexil
