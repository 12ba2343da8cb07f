#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace dexil {

// Hands batches of work from one thread to another. It holds a few batches
// at most, so a producer that runs ahead waits instead of holding a whole
// file's rows.
template <typename T> class BatchQueue {
public:
    using Batch = std::vector<T>;

    explicit BatchQueue(std::size_t maxBatches = 8) : maxBatches_(maxBatches) {}

    // Producer: adds a batch, waiting while the queue is full. False when the
    // consumer has stopped, so the producer can stop too.
    bool push(Batch batch)
    {
        std::vector<Batch> spent;
        {
            std::lock_guard lock(mutex_);
            spent.swap(spent_);
        }
        // The batches given back are let go here, outside the lock.
        spent.clear();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return batches_.size() < maxBatches_ || closed_; });
        if (closed_)
            return false;
        batches_.push_back(std::move(batch));
        changed_.notify_all();
        return true;
    }
    // Producer: moves the batches the consumer gave back since the last push
    // to `into`, to fill again instead of new ones (their items keep their
    // memory).
    void takeSpent(std::vector<Batch>& into)
    {
        std::lock_guard lock(mutex_);
        for (Batch& batch : spent_)
            into.push_back(std::move(batch));
        spent_.clear();
    }
    // Producer: there are no more batches.
    void finish()
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // Consumer: the next batch, waiting for one. False when the producer has
    // finished and every batch has been taken, or the queue was closed.
    bool pop(Batch& batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || finished_ || !batches_.empty(); });
        if (closed_ || batches_.empty())
            return false;
        batch = std::move(batches_.front());
        batches_.pop_front();
        changed_.notify_all();
        return true;
    }
    // Consumer: hands back a batch it is done with. The producer lets it go
    // at its next push, so the items are freed on the thread that made them
    // and the consumer spends no time on it.
    void giveBack(Batch batch)
    {
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(batch));
    }
    // Consumer: takes no more batches; a waiting or later push fails.
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        batches_.clear();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::vector<Batch> spent_; // given back, to be let go by the producer
    std::size_t maxBatches_;
    bool finished_ = false;
    bool closed_ = false;
};

} // namespace dexil
