#pragma once

#include "fields.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

struct sqlite3_stmt;

namespace dexil {

class NewRecord;
class NewRun;
class NewTexts;

namespace detail {

class SqliteConnection;

// An INSERT of new records and the field of each of its columns.
struct InsertStatement {
    sqlite3_stmt* stmt = nullptr;
    std::array<int, FieldCount> columns{};
    int count = 0;
};

// What storing a run of records with one INSERT came to.
struct RunStored {
    // The records were stored, with the row numbers after `largestBefore`,
    // in order.
    bool stored = false;
    qint64 largestBefore = 0;
    // SQLite rolled back the transaction the run was stored in (a full
    // disk); `rc` says why. Nothing was stored.
    bool rolledBack = false;
    int rc = 0;
};

// Stores runs of new records of a record set, each run with one INSERT, in
// a transaction of the caller's: the statements for each shape of run, and
// what the last run learned of the table, so the next run in the same
// transaction need not ask again. A run that is not stored together
// (stored false, not rolled back) leaves nothing written: its records are
// for the one-by-one INSERT.
class RunInserter {
public:
    // Records of the same written fields; those with one value in every
    // record are bound once.
    RunStored insert(SqliteConnection& db, const std::vector<const NewRecord*>& records);
    // Records `first` to `first + count` of `rows`, each with `common`'s
    // fields too, which `rows` must not hold.
    RunStored insert(SqliteConnection& db, const NewRecord& common, const NewTexts& rows,
                     qsizetype first, qsizetype count);
    // A run gathered on the thread that made it.
    RunStored insert(SqliteConnection& db, const NewRun& run);

private:
    // Whether the table has nothing that could refuse, drop or change one
    // record of an INSERT alone (see run_insert.cpp).
    bool plainTable(SqliteConnection& db);
    static void bindField(sqlite3_stmt* stmt, int index, const NewRecord& record, int column,
                          QByteArray& spare);
    InsertStatement& insertSharing(SqliteConnection& db, const std::bitset<FieldCount>& written,
                                   const std::bitset<FieldCount>& shared, int rows);
    template <typename Ready, typename Statement, typename Bind>
    RunStored insertRows(SqliteConnection& db, qint64 rows, Ready ready, Statement statement,
                         Bind bind);

    int plainSchema_ = -1;
    bool plain_ = false;
    // The INSERTs by written fields, shared fields and records.
    std::map<std::tuple<unsigned long, unsigned long, int>, InsertStatement> inserts_;
    // What the last run of records stored together learned, and when.
    struct RunState {
        quint64 transactionsEnded;
        quint64 writes;
        qint64 largest;
    };
    std::optional<RunState> lastRun_;
};

} // namespace detail
} // namespace dexil
