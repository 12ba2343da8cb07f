#include "record_sorter.h"

#include "glossary_order.h"
#include "platform/batch_queue.h"
#include "sorted_keys.h"
#include "sqlite_connection.h"

#include <algorithm>

namespace dexil {

void RecordSorter::Batch::clear()
{
    records.clear();
    gathered.clear();
    gatheredEnds.clear();
}

RecordSorter::RecordSorter(const Database& database, const SortOrder& order, Gathered gathered,
                           int rowsPerBatch)
    : fields_(order.fields()), connection_(database.connection_), gathered_(std::move(gathered)),
      rowsPerBatch_(std::max(rowsPerBatch, 1)), queue_(std::make_unique<BatchQueue<Batch>>(4))
{
    if (!connection_)
        throw DexilError(ErrorNumber::ObjectNotSet, QStringLiteral("No glossary database is open."),
                         QStringLiteral("Dexil.RecordSet"));
    rows_ = std::make_unique<detail::RowSorter>(connection_->collator(), fields_);
    batch_ = Batch{HeldRecords(fields_), {}, {}};
}

RecordSorter::~RecordSorter()
{
    if (gathering_.joinable()) {
        queue_->close();
        gathering_.join();
    }
}

void RecordSorter::stopGathering()
{
    if (gathering_.joinable())
        gathering_.join();
    if (failure_)
        std::rethrow_exception(failure_);
}

void RecordSorter::reserve(qint64 records)
{
    if (!started_)
        rows_->reserve(records);
}

void RecordSorter::add(const StoredRecord& record, QByteArrayView bytes)
{
    ++added_;
    batch_.gathered.append(bytes.data(), size_t(bytes.size()));
    batch_.gatheredEnds.push_back(batch_.gathered.size());
    batch_.records.add(record);
    if (qint64(batch_.records.size()) >= rowsPerBatch_)
        handOver();
}

void RecordSorter::handOver()
{
    if (!started_) {
        started_ = true;
        gathering_ = std::thread([this] { gather(); });
    }
    std::vector<Batch> full;
    full.push_back(std::move(batch_));
    batch_ = Batch{HeldRecords(fields_), {}, {}};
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
        std::vector<Batch> batches;
        while (queue_->pop(batches)) {
            for (Batch& batch : batches) {
                size_t row = 0;
                batch.records.visit([&](const StoredRecord& fields) {
                    rows_->startRow(fields.key_);
                    for (size_t i = 0; i < fields_.size(); ++i) {
                        const StoredRecord::HeldCell& c = fields.held_[i];
                        rows_->addValue(i, c.type, c.type == SQLITE_FLOAT ? 0 : c.integer,
                                        c.type == SQLITE_FLOAT ? c.real : 0, c.data, c.length);
                    }
                    const size_t begin = row == 0 ? 0 : batch.gatheredEnds[row - 1];
                    const size_t end = batch.gatheredEnds[row++];
                    if (gathered_)
                        gathered_(fields, QByteArrayView(batch.gathered.data() + begin,
                                                         qsizetype(end - begin)));
                });
            }
            rows_->markRuns(order);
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
    if (!batch_.records.empty())
        handOver();
    if (!started_)
        return rows_->sortedRows();
    finishing_ = true;
    queue_->finish();
    return sorted_.get_future().get();
}

} // namespace dexil
