#pragma once

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace dexil {

// Hands entries read on one thread to the thread that stores them, a batch
// at a time. The queue holds a few batches at most, so a reader that runs
// ahead waits instead of holding the whole file's entries.
class EntryQueue {
public:
    using Entry = std::pair<QString, QString>; // term, definition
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
    // Storing side: takes no more batches; a waiting or later push fails.
    void close();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::size_t maxBatches_;
    bool finished_ = false;
    bool closed_ = false;
};

} // namespace dexil
