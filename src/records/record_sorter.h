#pragma once

#include "fields.h"
#include "held_records.h"
#include "record_store.h"

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dexil {

template <typename T> class BatchQueue;

namespace detail {
class RowSorter;
}

// Puts the records a walk visits into the order a record set sorted by
// `order` would list them, ties by row number, so that one walk can use the
// records in its own order and gather them for another: a page lists its
// contents by term and its entries by category from one reading, and a CSV
// export reads the table in its own order and writes the rows by term.
//
// The walk's thread only copies the fields; a thread of the sorter's own
// gathers them, does most of the sorting's comparisons while the walk goes
// on, and gives each record to the caller's Gathered function, so that what
// the caller makes of a record is made there too.
class RecordSorter {
public:
    // Given each record, holding the order's fields and `gatheredFields`
    // and only those, in the order added, on the gathering thread: what the
    // caller keeps of each record can be made and stored there. What it
    // throws fails the sort.
    using Gathered = std::function<void(const StoredRecord& fields)>;

    // The walk reads the order's fields and `gatheredFields`. The fields are
    // handed over `rowsPerBatch` records at a time.
    RecordSorter(const Database& database, const SortOrder& order, Gathered gathered = {},
                 const std::vector<Field>& gatheredFields = {}, int rowsPerBatch = 1024);
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // Room for as many records, when it is known, before the first add().
    void reserve(qint64 records);
    // Takes the record as the next one, number size() before the call.
    // Throws what failed the gathering thread as soon as it is known.
    void add(const StoredRecord& record);
    qint64 size() const { return added_; }
    // The numbers of the records taken, in the order's order; asked once.
    std::vector<quint32> sorted();

private:
    void handOver();
    void gather();
    void stopGathering();

    std::vector<Field> fields_;     // of the order
    std::vector<Field> heldFields_; // the order's first, then the others gathered
    std::shared_ptr<detail::SqliteConnection> connection_; // kept open while sorting
    std::unique_ptr<detail::RowSorter> rows_;
    Gathered gathered_;
    int rowsPerBatch_;
    qint64 added_ = 0;
    HeldRecords batch_;
    std::vector<std::vector<HeldRecords>> spent_;
    std::unique_ptr<BatchQueue<HeldRecords>> queue_;
    std::exception_ptr failure_; // of the gathering thread
    std::atomic<bool> finishing_ = false;
    std::promise<std::vector<quint32>> sorted_;
    bool started_ = false;
    std::thread gathering_;
};

} // namespace dexil
