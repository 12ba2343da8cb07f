#pragma once

#include "dates.h"
#include "fields.h"

#include <QByteArray>
#include <QVariant>
#include <array>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace dexil::detail {

// The rows of a record set read by one query, kept as SQLite gave them:
// numbers as numbers, texts as UTF-8 in one shared buffer. A field becomes a
// QString only when it is asked for, so walking a set to read two fields
// does not pay for the definitions it never looks at.
class RowWindow {
public:
    // Empties the window and lays out slots for `count` positions from `start`.
    void reset(qint64 start, qint64 count);
    void clear();

    qint64 start() const { return start_; }
    qint64 size() const { return qint64(rows_.size()); }
    bool contains(qint64 position) const
    {
        return position >= start_ && position < start_ + size();
    }

    // Copies the given fields (columns 1, 2, ... of the statement's row) into a slot.
    void store(qint64 slot, sqlite3_stmt* stmt, const std::vector<Field>& fields);
    // The long texts (definition, notes) are read by a second query, only
    // when one of them is asked for.
    bool longTextsLoaded() const { return longTextsLoaded_; }
    void setLongTextsLoaded() { longTextsLoaded_ = true; }
    // Whether the row at the position was found (another program may have deleted it).
    bool found(qint64 position) const { return rows_[position - start_].found; }

    // The stored value of a field: qint64, double, QString, QByteArray or null.
    QVariant value(qint64 position, Field field) const;
    // A date field read straight from its stored text; std::nullopt when the
    // field is empty; `isDate` false when it holds something else.
    std::optional<WallClock> date(qint64 position, Field field, bool& isDate) const;

private:
    struct Cell {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    struct Row {
        bool found = false;
        std::array<Cell, FieldCount> cells;
    };

    const Cell& cell(qint64 position, Field field) const
    {
        return rows_[position - start_].cells[fieldIndex(field)];
    }

    qint64 start_ = 0;
    bool longTextsLoaded_ = false;
    std::vector<Row> rows_;
    QByteArray bytes_;
};

} // namespace dexil::detail
