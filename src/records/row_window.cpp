/*
 * Holds a run of rows as fixed arrays of cells, with texts and blobs end to end in one byte
 * buffer. reset lays out the slots, store fills them from a statement, and value and date look
 * cells up by position, which must lie inside the window.
 */
#include "row_window.h"

#include "sqlite_connection.h"

namespace dexil::detail {

void RowWindow::reset(qint64 start, qint64 count)
{
    start_ = start;
    longTextsLoaded_ = false;
    // New slots have found false, so a row the query does not return stays not found.
    rows_.assign(size_t(count), Row());
    bytes_.resize(0); // keeps the buffer's capacity for the next window
}

void RowWindow::clear()
{
    longTextsLoaded_ = false;
    rows_.clear();
    bytes_.clear();
}

void RowWindow::store(qint64 slot, sqlite3_stmt* stmt, const std::vector<Field>& fields)
{
    Row& row = rows_[size_t(slot)];
    row.found = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        Cell& c = row.cells[fieldIndex(fields[i])];
        const ColumnCell read = readColumn(stmt, int(i) + 1);
        c.type = read.type;
        switch (c.type) {
        case SQLITE_INTEGER:
            c.integer = read.integer;
            break;
        case SQLITE_FLOAT:
            c.real = read.real;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            c.length = read.length;
            // An offset survives the buffer moving as it grows, where a pointer would not. With 10
            // bytes held, a 4-byte text gets offset 10 and the next one 14.
            c.offset = bytes_.size();
            bytes_.append(read.data, c.length);
            break;
        default:
            break;
        }
    }
}

QVariant RowWindow::value(qint64 position, Field field) const
{
    const Cell& c = cell(position, field);
    return variantOf(c.type, c.integer, c.real, bytes_.constData() + c.offset, int(c.length));
}

std::optional<WallClock> RowWindow::date(qint64 position, Field field, bool& isDate) const
{
    const Cell& c = cell(position, field);
    isDate = true;
    if (c.type == SQLITE_NULL)
        return std::nullopt;
    if (c.type == SQLITE_TEXT) {
        if (auto date = parseStoredDate(QLatin1StringView(bytes_.constData() + c.offset, c.length)))
            return date;
    }
    isDate = false;
    return std::nullopt;
}

} // namespace dexil::detail
