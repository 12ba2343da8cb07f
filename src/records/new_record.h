#pragma once

#include "fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <array>
#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace dexil {

class RecordSet;
namespace detail {
class RunInserter;
}

// The fields of a record to add, converted as RecordSet::setValue converts
// them (a term too long fails here, with the same error), for
// RecordSet::addNew. It needs no open glossary, so an import prepares its
// records on the thread that reads the file.
class NewRecord {
public:
    void set(Field field, const QVariant& value);
    // A text or date field from its text in UTF-8, stored as set() stores
    // QString::fromUtf8(utf8); valid UTF-8 (and a date in the stored form)
    // is kept as it is, without a conversion.
    void setUtf8(Field field, QByteArrayView utf8);
    // The field as `other` holds it.
    void take(Field field, const NewRecord& other);
    // No field set; the memory of the texts is kept for the next record.
    void clear();

private:
    friend class RecordSet;
    friend class detail::RunInserter;
    friend class NewRun;
    std::bitset<FieldCount> dirty_;
    std::bitset<FieldCount> asUtf8_; // the fields written from utf8_
    std::array<QVariant, FieldCount> values_;
    std::array<QByteArray, FieldCount> utf8_; // the texts, as they are written
};

// The texts of many new records, a few fields each, kept in UTF-8 in one
// buffer: for RecordSet::addNewTogether, far cheaper than a NewRecord for
// each record. The texts are converted as NewRecord::set converts them.
class NewTexts {
public:
    explicit NewTexts(std::vector<Field> fields);

    // Appends a record of the given texts, well-formed UTF-8 in the order of
    // fields(): each cut at its first NUL, a term too long throws the
    // DexilError NewRecord::set throws for it, and nothing is appended.
    void append(std::initializer_list<QByteArrayView> texts);
    qsizetype size() const { return qsizetype(ends_.size() / fields_.size()); }
    bool empty() const { return ends_.empty(); }
    // Drops the records, keeping the room they took.
    void clear();
    const std::vector<Field>& fields() const { return fields_; }
    // The text of field fields()[column] of a record, as it is stored.
    QByteArrayView text(qsizetype record, std::size_t column) const;
    // The record's texts in a NewRecord.
    NewRecord record(qsizetype record) const;
    // UTF-8 as text: byte-order marks at its start are characters of it,
    // which QString::fromUtf8 would drop.
    static QString decode(QByteArrayView utf8);

private:
    std::vector<Field> fields_;
    std::string bytes_;
    std::vector<qsizetype> ends_; // where each text ends in bytes_, record by record
};

// A run of new records gathered for RecordSet::addNewTogether on the thread
// that makes them, so the thread that stores them only binds: the values
// every record shares once, the others record by record in one buffer.
// Stored so, the records are stored as addNewTogether stores them in a
// vector: the same INSERT and the same values.
class NewRun {
public:
    // Takes the records, which must have the same fields set, with each
    // field the same in all of them or a text, flag or empty value in each;
    // false, with nothing taken, for any other run (which the vector form
    // stores).
    bool gather(const NewRecord* const* records, std::size_t count);
    qsizetype size() const { return records_; }

private:
    friend class RecordSet;
    friend class detail::RunInserter;
    // Whether the two records give the field the same value to store.
    static bool sameValue(const NewRecord& a, const NewRecord& b, int column);
    // The fields with one value in every record of a run, which all set the
    // same fields (std::nullopt when they do not).
    static std::optional<std::bitset<FieldCount>> sharedFields(const NewRecord* const* records,
                                                               std::size_t count);
    // A value that differs: a text (in bytes_, after the one before), a
    // flag, or none.
    struct Cell {
        enum Kind : char { Text, Integer, Null } kind = Null;
        qint64 value = 0; // the flag, or where the text ends in bytes_
    };
    NewRecord common_;
    std::bitset<FieldCount> written_;
    std::string bytes_;
    std::vector<Cell> cells_; // record by record, the fields that differ in order
    qsizetype records_ = 0;
};

} // namespace dexil
