#pragma once

#include "dates.h"
#include "fields.h"
#include "platform/dexil_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace dexil {

namespace detail {
class SqliteConnection;
}

class Table;
class RecordSet;
class StoredRecord;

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

// An open glossary database file (the program's CurrentDB). Opened for
// reading and writing, shared with other programs. A default-constructed
// Database is closed; every operation on it fails with ObjectNotSet.
class Database {
public:
    static constexpr int DefaultBusyTimeoutMs = 5000;

    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Opens an existing glossary file. Throws DexilError: FileNotFound,
    // ReadOnly, NotAGlossary (not SQLite, empty, truncated, no TPNote or a
    // TPNote without its columns), Locked (after the busy timeout).
    static Database open(const QString& path, int busyTimeoutMs = DefaultBusyTimeoutMs);

    // The glossary table; "TPNote" is the only table (letter case ignored).
    Table openTable(const QString& name) const;
    // When a record set takes the keys of its records: as it opens, or at
    // its first use (a set that may never be used costs nothing).
    enum class Keys { AtOpen, AtFirstUse };
    // A dynamic record set over "TPNote" in the given order, on its first record.
    RecordSet openRecordSet(const QString& name, const SortOrder& order = {},
                            Keys keys = Keys::AtOpen) const;

    // The number of records in "TPNote", counted by SQLite without reading them.
    qint64 recordCount() const;
    // Reads every record of "TPNote" once, in the table's own order and in
    // one read transaction, and gives each to `visit` with the given
    // fields: a pass that needs no record set, nor its keys.
    void walkTable(const std::vector<Field>& fields,
                   const std::function<void(const StoredRecord&)>& visit) const;
    // The row numbers of every record in the order a set sorted by `order`
    // lists them, ties by row number; the order's fields are short ones.
    // Read from the smallest index that holds them, which is mostly in that
    // order already, so the sort costs little.
    std::vector<qint64> sortedRowNumbers(const SortOrder& order) const;

    // The page cache for a long run of writes (an import): a few megabytes,
    // as new records need few pages again, instead of the 64 MB that
    // reading a large glossary twice wants. Off puts the large one back.
    void useSmallPageCache(bool small) const;

    // Groups many writes into one transaction (one sync to disk instead of one each).
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    // Whether a transaction is open: false after SQLite rolled one back
    // itself (a rule of the table, a full disk).
    bool inTransaction() const;

    bool isOpen() const;
    QString path() const;
    void close();

private:
    friend class ReadTransaction;
    friend class RecordSorter;
    std::shared_ptr<detail::SqliteConnection> connection_;
};

// Holds one read transaction on the database while it lives, so that
// several walks over the glossary see the same records and the file is
// locked once, not once a query. Inside a transaction already open, or on
// a closed database, it does nothing.
class ReadTransaction {
public:
    explicit ReadTransaction(const Database& database);
    ~ReadTransaction();
    ReadTransaction(ReadTransaction&& other) noexcept;
    ReadTransaction& operator=(ReadTransaction&&) = delete;

private:
    friend class RecordSet;
    ReadTransaction() = default;
    static ReadTransaction on(const std::shared_ptr<detail::SqliteConnection>& connection);
    // Set only when this one began the transaction.
    std::shared_ptr<detail::SqliteConnection> connection_;
};

// Gives the database the small page cache while it lives (see
// Database::useSmallPageCache), and the large one back after. On a closed
// database it does nothing.
class SmallPageCache {
public:
    explicit SmallPageCache(const Database& database);
    ~SmallPageCache();
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    const Database& database_;
    bool small_ = false;
};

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

// The table TPNote opened as a table (NoteTable): used to derive record sets.
class Table {
public:
    Table() = default;

    // A fresh dynamic record set over every record, in natural order, on its first record.
    RecordSet openRecordSet() const;

    bool isOpen() const;
    void close() { connection_.reset(); }

private:
    friend class Database;
    explicit Table(std::shared_ptr<detail::SqliteConnection> connection);
    std::shared_ptr<detail::SqliteConnection> connection_;
};

// A dynamic record set (NoteSet): the keys of its records are taken when it
// opens; the records themselves are read when a field is asked for, a small
// window of rows at a time. Moving drops an uncommitted edit or new record.
// Positions run from before-first (at start) to after-last (at end); both
// flags are true on an empty set. A default-constructed set is not open and
// every operation fails with ObjectNotSet.
class RecordSet {
public:
    enum class EditMode { None, Editing, Adding };

    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Leaves the set with no current record, before its first: the next
    // MoveNext goes to the first record. Works on an empty set too.
    void moveBeforeFirst();
    bool atStart() const;
    bool atEnd() const;
    bool hasCurrentRecord() const;

    // Moves to the first record, in the set's order, whose field equals the
    // text exactly; the text is bound as a value. Without a match the
    // position stays and noMatch() is true.
    void findFirst(QStringView field, const QString& value);
    bool noMatch() const;

    qint64 recordCount() const;

    // Reads the first `limit` records of the set (all of them when it has
    // fewer), in its order and within one read transaction, and gives each
    // to `visit` with the given fields; the set is then on the record after
    // them. Drops an uncommitted edit or new record. A record another
    // program deleted since the set opened is a RecordDeleted error, with the
    // set on it.
    void walk(qint64 limit, const std::vector<Field>& fields,
              const std::function<void(const StoredRecord&)>& visit);
    // Reads every record of the set, as walk(recordCount(), ...) does. A set
    // in the table's order whose keys are not taken yet (Keys::AtFirstUse)
    // takes them from this walk, in its read transaction, instead of in a
    // pass of their own first.
    void walkAll(const std::vector<Field>& fields,
                 const std::function<void(const StoredRecord&)>& visit);
    // Reads every record of the set once, within one read transaction, in
    // the order that reads the fewest pages, and gives each to `visit` with
    // its place in the set: a set whose keys ascend is read by a query of no
    // order, which SQLite may answer from an index holding the fields (the
    // term's index is a seventh of the table). Otherwise as walk: the set is
    // then after its last record; a record another program deleted is a
    // RecordDeleted error, with the set on it; one added since is not read.
    void walkInReadOrder(const std::vector<Field>& fields,
                         const std::function<void(qint64 place, const StoredRecord&)>& visit);
    // How many records a walk over a set not in the table's order reads at
    // a time, in the table's order, before it visits them in the set's
    // order; by default as many as fit about 64 MB. A test sets a small one.
    void setWalkChunk(qint64 records);

    // A mark of the current record to come back to with moveToBookmark;
    // std::nullopt without a current record.
    std::optional<qint64> bookmark() const;
    // Moves back to the marked record; false (and no move) when it is no
    // longer in the set.
    bool moveToBookmark(qint64 mark);

    void startNew();
    // As startNew, the record's fields set and commit, at once.
    void addNew(const NewRecord& record);
    // As addNew for each record, with one INSERT, inside an open
    // transaction: the records must have the same fields set. Only a table
    // with no rule that could refuse or drop one record alone (no trigger,
    // constraint, unique index, foreign key or generated column) takes them
    // so; false, with nothing stored, when the table has such a rule or the
    // INSERT failed as a whole, and the records are then for addNew. A
    // failure that rolled the transaction back throws as addNew does.
    bool addNewTogether(const std::vector<const NewRecord*>& records);
    // The same for `count` records of `texts` from `first`, each with the
    // fields of `common` as well (which holds none of the texts' fields).
    bool addNewTogether(const NewRecord& common, const NewTexts& texts, qsizetype first,
                        qsizetype count);
    // The same for the records of a run gathered.
    bool addNewTogether(const NewRun& run);
    void startEdit();
    // Writes the pending new record (appended to the set; the position goes
    // back to the record current before startNew) or the edited record.
    // A write the table's rules drop or turn away is a DexilError, and the
    // record stays pending: a rule that ignores it (RuleViolated), one that
    // rolls back the open transaction (the cause's number, and
    // Database::inTransaction() false), a trigger that SQLite does not run
    // from a file (RuleNotRun).
    void commit();
    // Drops a pending new record or edit; harmless when none is pending.
    void cancel();
    // Removes the current record; the set then has no current record until
    // the next move. A rule of the table that keeps the record is a DexilError.
    void deleteCurrent();
    EditMode editMode() const;

    // A field of the current record (or of the pending one) by name, letter
    // case ignored: a QString for texts, bool for flags, QDateTime for dates,
    // a null QVariant for an empty field. A stored value of the wrong kind is
    // a TypeMismatch.
    QVariant value(QStringView field) const;
    QVariant value(Field field) const;
    // A date field as wall-clock time, quick to compare; std::nullopt when
    // empty. A stored value that is no date is a TypeMismatch.
    std::optional<WallClock> date(Field field) const;
    // The value as text, "" for an empty field.
    QString text(QStringView field) const;
    void setValue(QStringView field, const QVariant& value);
    void setValue(Field field, const QVariant& value);

    // Kept with the set; takes effect only for sets opened from it later.
    void setSort(const SortOrder& order);
    void setSort(QStringView orderText) { setSort(SortOrder::parse(orderText)); }
    const SortOrder& sort() const;
    const SortOrder& order() const;
    RecordSet openRecordSet() const;

    bool isOpen() const;
    void close();

private:
    friend class Database;
    friend class Table;
    struct Impl;
    RecordSet(std::shared_ptr<detail::SqliteConnection> connection, const SortOrder& order,
              bool keysNow = true);
    Impl& impl() const;
    std::unique_ptr<Impl> impl_;
};

} // namespace dexil
