/*
 * Passes batches between two threads under one mutex; both sides wait on the same condition
 * variable, so each change that can end a wait notifies all.
 */
#include "entry_queue.h"

namespace dexil {

bool EntryQueue::push(Batch batch)
{
    std::vector<Batch> spent;
    {
        std::lock_guard lock(mutex_);
        spent.swap(spent_);
    }
    // The stored batches are let go here, outside the lock.
    spent.clear();
    std::unique_lock lock(mutex_);
    // With the default limit of 8, a ninth batch waits here until pop() takes one or close() is
    // called.
    changed_.wait(lock, [this] { return closed_ || batches_.size() < maxBatches_; });
    if (closed_)
        return false;
    batches_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
}

void EntryQueue::finish()
{
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool EntryQueue::pop(Batch& batch)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || finished_ || !batches_.empty(); });
    // After finish(), batches still queued are handed out first; after close(), none are.
    if (closed_ || batches_.empty())
        return false;
    batch = std::move(batches_.front());
    batches_.pop_front();
    changed_.notify_all();
    return true;
}

void EntryQueue::giveBack(Batch batch)
{
    std::lock_guard lock(mutex_);
    // No wait tests spent_, so no thread is woken.
    spent_.push_back(std::move(batch));
}

void EntryQueue::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    batches_.clear();
    changed_.notify_all();
}

} // namespace dexil
