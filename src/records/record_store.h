#pragma once

#include "dates.h"
#include "fields.h"
#include "new_record.h"
#include "platform/dexil_error.h"
#include "stored_record.h"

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

// An open glossary database file (the program's currentDb). Opened for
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
    // Marks every record that was never reviewed (no PubFlag: NULL, or an
    // empty text, which is the same empty value) to be published: PubFlag 0.
    // One UPDATE, in a transaction of its own unless one is open; the
    // records marked. Other flags, and values that are no flag, stay.
    // Throws DexilError: Locked (after the busy timeout), a rule of the
    // table that refuses the change, a full or failing disk; nothing is
    // changed then.
    qint64 markUnreviewedToPublish();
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

// The table TPNote opened as a table (noteTable): used to derive record sets.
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

// A dynamic record set (noteSet): the keys of its records are taken when it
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
    // back to the record current before startNew) or the edited record, and
    // gives the row number of the record written, to move to it by.
    // A write the table's rules drop or turn away is a DexilError, and the
    // record stays pending: a rule that ignores it (RuleViolated), one that
    // rolls back the open transaction (the cause's number, and
    // Database::inTransaction() false), a trigger that SQLite does not run
    // from a file (RuleNotRun).
    qint64 commit();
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
    // A fresh set over the records as they are stored now, in this set's
    // order, its keys taken at first use: for a job that reads the glossary
    // without moving this set, nor meeting a record deleted since it opened.
    RecordSet openSnapshot() const;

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
