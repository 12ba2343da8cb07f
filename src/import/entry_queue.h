#pragma once

#include "platform/dexil_error.h"
#include "records/record_store.h"

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
// at a time. The queue holds a few batches at most, so a reader that runs
// ahead waits instead of holding the whole file's entries.
class EntryQueue {
public:
    using Entry = ImportEntry;
    using Batch = std::vector<Entry>;

    explicit EntryQueue(std::size_t maxBatches = 8) : maxBatches_(maxBatches) {}

    // Reader: adds a batch, waiting while the queue is full. False when the
    // storing side has stopped, so the reader can stop too.
    bool push(Batch batch);
    // Reader: there are no more batches.
    void finish();

    // Storing side: the next batch, waiting for one. False when the reader
    // has finished and every batch has been taken.
    bool pop(Batch& batch);
    // Storing side: hands back a batch it has stored. The reader lets it go
    // at its next push, so the entries are freed on the thread that made
    // them and the storing thread spends no time on it.
    void giveBack(Batch batch);
    // Storing side: takes no more batches; a waiting or later push fails.
    void close();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::vector<Batch> spent_; // given back, to be let go by the reader
    std::size_t maxBatches_;
    bool finished_ = false;
    bool closed_ = false;
};

} // namespace dexil
