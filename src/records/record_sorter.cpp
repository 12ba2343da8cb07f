/*
 * Sorts records on a second thread while the caller is still reading them. add() copies records
 * into a batch, and a full batch goes through a queue to gather(), which fills the sort rows,
 * passes the records to the caller's function and sorts ahead. sorted() sends the last partial
 * batch, ends the queue and waits on a promise for the order. Used batches come back through the
 * queue to be refilled.
 */
#include "record_sorter.h"

#include "glossary_order.h"
#include "platform/batch_queue.h"
#include "sorted_keys.h"
#include "sqlite_connection.h"

#include <algorithm>

namespace dexil {

RecordSorter::RecordSorter(const Database& database, const SortOrder& order, Gathered gathered,
                           const std::vector<Field>& gatheredFields, int rowsPerBatch)
    : fields_(order.fields()), heldFields_(fields_), connection_(database.connection_),
      gathered_(std::move(gathered)), rowsPerBatch_(std::max(rowsPerBatch, 1)),
      queue_(std::make_unique<BatchQueue<HeldRecords>>(4))
{
    for (const Field field : gatheredFields) {
        // A field of the order is not held twice and the others follow it, so gather() can read
        // the order's values from the first cells of a record.
        if (std::find(heldFields_.begin(), heldFields_.end(), field) == heldFields_.end())
            heldFields_.push_back(field);
    }
    if (!connection_)
        throw DexilError(ErrorNumber::ObjectNotSet, QStringLiteral("No glossary database is open."),
                         QStringLiteral("Dexil.RecordSet"));
    rows_ = std::make_unique<detail::RowSorter>(connection_->collator(), fields_);
    batch_ = HeldRecords(heldFields_);
}

RecordSorter::~RecordSorter()
{
    // The thread is still joinable after sorted() too, and destroying a joinable std::thread would
    // end the program.
    if (gathering_.joinable()) {
        queue_->close();
        gathering_.join();
    }
}

void RecordSorter::stopGathering()
{
    // Joined first, so that failure_ is read only once the thread can no longer write it.
    if (gathering_.joinable())
        gathering_.join();
    if (failure_)
        std::rethrow_exception(failure_);
}

void RecordSorter::reserve(qint64 records)
{
    // After the first hand-over the gathering thread uses rows_ and finally releases it, so a late
    // call does nothing.
    if (!started_)
        rows_->reserve(records);
}

void RecordSorter::add(const StoredRecord& record)
{
    ++added_;
    batch_.add(record);
    if (qint64(batch_.size()) >= rowsPerBatch_)
        handOver();
}

void RecordSorter::handOver()
{
    if (!started_) {
        started_ = true;
        gathering_ = std::thread([this] { gather(); });
    }
    std::vector<HeldRecords> full;
    full.push_back(std::move(batch_));
    batch_ = HeldRecords(heldFields_);
    // A batch given back keeps its memory for the next one.
    queue_->takeSpent(spent_);
    if (!spent_.empty()) {
        if (!spent_.back().empty()) {
            batch_ = std::move(spent_.back().front());
            batch_.clear();
        }
        spent_.pop_back();
    }
    // Refused once the gathering thread has failed: the walk stops with why.
    if (!queue_->push(std::move(full)))
        stopGathering();
}

void RecordSorter::gather()
{
    try {
        // A collator of this thread's own: the walk's thread may use the
        // connection's meanwhile.
        const QCollator order = glossaryCollator();
        std::vector<HeldRecords> batches;
        while (queue_->pop(batches)) {
            for (HeldRecords& batch : batches) {
                batch.visit([&](const StoredRecord& fields) {
                    rows_->startRow(fields.key_);
                    for (size_t i = 0; i < fields_.size(); ++i) {
                        const StoredRecord::HeldCell& c = fields.held_[i];
                        rows_->addValue(i, c.type, c.type == SQLITE_FLOAT ? 0 : c.integer,
                                        c.type == SQLITE_FLOAT ? c.real : 0, c.data, c.length);
                    }
                    if (gathered_)
                        gathered_(fields);
                });
            }
            rows_->markRuns(order);
            rows_->sortAhead();
            queue_->giveBack(std::move(batches));
            batches = {};
        }
        if (finishing_)
            sorted_.set_value(rows_->sortedRows());
    } catch (...) {
        failure_ = std::current_exception();
        queue_->close();
        sorted_.set_exception(failure_);
    }
    // What the sort held goes here, while the walk's thread goes on with
    // the order.
    rows_.reset();
}

std::vector<quint32> RecordSorter::sorted()
{
    // With 2500 records in batches of 1024, add() has handed over two batches and the last 452
    // records go here.
    if (!batch_.empty())
        handOver();
    if (!started_)
        return rows_->sortedRows();
    // Set before the queue is finished: gather() reads it once pop() returns false, and if it were
    // still false the promise would stay unset and get() would wait forever.
    finishing_ = true;
    queue_->finish();
    return sorted_.get_future().get();
}

} // namespace dexil
