#pragma once

#include "fields.h"
#include "record_store.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace dexil {

// Copies of some of the records a walk visits, to be read after the walk
// has moved on, or on another thread: each held as a record of the fields
// given, and of those alone.
class HeldRecords {
public:
    explicit HeldRecords(std::vector<Field> fields = {});

    // Copies the record's values of the fields, as the next record held.
    void add(const StoredRecord& record);
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    // Holds none, keeping the memory for the next ones.
    void clear();
    // Gives each record held to `visit`, in the order they were added.
    void visit(const std::function<void(const StoredRecord& record)>& visit);

private:
    std::vector<Field> fields_;
    std::array<int, FieldCount> columns_{}; // of a record held, by field
    std::vector<qint64> keys_;
    // The fields of each record, one record after another; a text's bytes
    // are at its offset in bytes_.
    std::vector<StoredRecord::HeldCell> cells_;
    std::string bytes_;
};

} // namespace dexil
