#pragma once

#include "fields.h"
#include "record_store.h"

#include <memory>
#include <vector>

namespace dexil {

namespace detail {
class RowSorter;
}

// Puts the records a walk visits into the order a record set sorted by
// `order` would list them, ties by row number, so that one walk can use the
// records in its own order and gather them for another: a page lists its
// contents by term and its entries by category from one reading.
class RecordSorter {
public:
    // The order's fields are short ones (no definition or notes), and read
    // by the walk.
    RecordSorter(const Database& database, const SortOrder& order);
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // Room for as many records, when it is known.
    void reserve(qint64 records);
    // Takes the record as the next one, number size() before the call.
    void add(const StoredRecord& record);
    qint64 size() const;
    // The numbers of the records taken, in the order's order.
    std::vector<quint32> sorted();

private:
    std::vector<Field> fields_;
    std::shared_ptr<detail::SqliteConnection> connection_; // kept open while sorting
    std::unique_ptr<detail::RowSorter> rows_;
};

} // namespace dexil
