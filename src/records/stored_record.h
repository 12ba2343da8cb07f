#pragma once

#include "dates.h"
#include "fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dexil {

// One record as a walk over a record set reads it, valid only inside the
// walk's call for it: the fields the walk asked for, straight from the store.
class StoredRecord {
public:
    // As RecordSet::value and RecordSet::date.
    QVariant value(Field field) const;
    std::optional<WallClock> date(Field field) const;
    // Appends the field's text in UTF-8, as value(field) gives it ("" for an
    // empty field); a stored text in valid UTF-8 is copied as it is.
    void appendText(std::string& out, Field field) const;
    // Whether the field holds a text equal, byte for byte, to `utf8`.
    bool sameText(Field field, QByteArrayView utf8) const;
    // A flag field as value(field).toBool() gives it; std::nullopt when empty.
    std::optional<bool> flag(Field field) const;
    // The record's row number in the table.
    qint64 rowNumber() const { return key_; }

    // A field's value as a walk in sorted order holds it for a while: the
    // row is read with others in the table's order, then visited in the
    // set's order.
    struct HeldCell {
        union {
            qint64 integer = 0;
            double real;
            qsizetype offset; // of a text or blob in the held bytes
        };
        const char* data = nullptr; // the bytes of a text or blob
        int length = 0;
        int type = 0; // SQLite's type of the value
    };

private:
    friend class Database;
    friend class RecordSet;
    friend class RecordSorter;
    friend class HeldRecords;
    class OnRow;
    // The column of a field the walk read; a field it did not read throws.
    int column(Field field) const
    {
        const int at = columns_[fieldIndex(field)];
        if (at < 0) [[unlikely]]
            notRead(field);
        return at;
    }
    [[noreturn]] static void notRead(Field field);
    // The column of each field for a record that holds `fields`, from
    // column 1 on (after its row number); -1 for the others.
    static std::array<int, FieldCount> columnsOf(const std::vector<Field>& fields);
    // The value at a column, from the held cells.
    int type(int at) const { return held_[at - 1].type; }
    qint64 integer(int at) const { return held_[at - 1].integer; }
    double real(int at) const { return held_[at - 1].real; }
    QByteArrayView bytes(int at, int type) const;
    QVariant rawValue(int at) const;
    struct LastDate {
        QByteArray text;
        std::optional<WallClock> date;
    };
    qint64 key_ = 0;                 // the record's row number
    const HeldCell* held_ = nullptr; // the row's cells, column 1 first
    std::array<int, FieldCount> columns_{};
    mutable std::array<LastDate, FieldCount> lastDates_;
};

} // namespace dexil
