/*
 * Packs the cells of many records into one array and their text and blob bytes into one string, so
 * a batch outlives the walk it came from. Cells keep offsets while the string can still grow and
 * move; visiting turns them into pointers.
 */
#include "held_records.h"

#include "sqlite_connection.h"

namespace dexil {

namespace {
bool hasBytes(int type)
{
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}
} // namespace

HeldRecords::HeldRecords(std::vector<Field> fields)
    : fields_(std::move(fields)), columns_(StoredRecord::columnsOf(fields_))
{
}

void HeldRecords::add(const StoredRecord& record)
{
    keys_.push_back(record.key_);
    for (const Field field : fields_) {
        StoredRecord::HeldCell& cell = cells_.emplace_back(record.held_[record.column(field) - 1]);
        if (hasBytes(cell.type)) {
            // The bytes move with this batch; where they are is set when read.
            cell.offset = qsizetype(bytes_.size());
            bytes_.append(cell.data, size_t(cell.length));
            cell.data = nullptr;
        }
    }
}

void HeldRecords::clear()
{
    keys_.clear();
    cells_.clear();
    bytes_.clear();
}

void HeldRecords::visit(const std::function<void(const StoredRecord& record)>& visit)
{
    for (StoredRecord::HeldCell& cell : cells_) {
        // Set again at every visit, since an add in between may have moved the bytes. The callback
        // must not add or clear.
        if (hasBytes(cell.type))
            cell.data = bytes_.data() + cell.offset;
    }
    StoredRecord record;
    record.columns_ = columns_;
    for (size_t row = 0; row < keys_.size(); ++row) {
        record.key_ = keys_[row];
        // Each add puts in one cell per field, so with 3 fields row 2 starts at cell 6.
        record.held_ = cells_.data() + row * fields_.size();
        visit(record);
    }
}

} // namespace dexil
