#pragma once

#include "fields.h"
#include "glossary_open.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

class QCollator;

namespace dexil::detail {

// One open SQLite connection of the store, shared by the database, table and
// record-set objects made from it. Internal to the records module: nothing
// outside it sees a sqlite3 handle.
// The format version (PRAGMA user_version) this program writes into new
// glossaries and reads at most. 0 is a file made by another tool or before
// versions were kept; it is read as it is.
inline constexpr int KnownSchemaVersion = 1;

// The journal mode of an open database, in lower case, with the result
// code of reading it (SQLITE_ROW when it was read).
struct JournalMode {
    int rc;
    QString mode;
};
JournalMode readJournalMode(sqlite3* db);

class SqliteConnection {
public:
    // Opens an existing glossary database for reading and writing and checks
    // that it is one. Throws DexilError with a plain reason otherwise.
    explicit SqliteConnection(const QString& path, int busyTimeoutMs);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    void close();
    const QString& path() const { return path_; }

    // A prepared statement, kept for reuse; reset and cleared by the guard.
    sqlite3_stmt* statement(const std::string& sql);
    // The same for a statement that writes to TPNote: preparing it also
    // prepares the table's triggers and rules, and one that SQLite will not
    // run (an unsafe function, a table it may not change) is reported as
    // the table's rule.
    sqlite3_stmt* writeStatement(const std::string& sql);
    void exec(const char* sql);

    // Turns a SQLite result code into the store's error and throws it.
    [[noreturn]] void fail(int rc, const QString& source) const;
    // The same for a statement that writes to TPNote, whose plain SQL
    // errors come from the table's triggers and rules.
    [[noreturn]] void failWrite(int rc, const QString& source) const;

    // Counts the writes made through this connection, so record sets know
    // when their cached rows may be stale.
    quint64 writeCount() const { return writeCount_; }
    void noteWrite() { ++writeCount_; }
    // Counts the transactions that ended (committed or rolled back, however
    // begun), so that what one learned is not taken for the next.
    quint64 transactionsEnded() const { return transactionsEnded_; }

    void setBusyTimeout(int ms);

    qint64 lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }
    // Whether a transaction is open; false again when SQLite rolled it back.
    bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

    // The name of the row number in SQL ("rowid", "_rowid_" or "oid"):
    // the first one that no column of TPNote hides.
    const std::string& rowNumber() const { return rowNumber_; }
    // "SELECT <row number>, <the fields> FROM TPNote", for a clause to follow.
    std::string selectRows(const std::vector<Field>& fields) const;

    // Asks for the small page cache (on) or ends one such request (off):
    // the cache is small while any request is open. For reads and writes
    // that take each page once, which a small cache serves as well.
    void useSmallCache(bool on);

    // The order of the store's sorted sets (GlossaryCollation), for
    // compareGlossaryTexts on the connection's thread.
    const QCollator& collator() const;

    // The file's format version as read at open, so that a later release can
    // bring an older file up to date.
    int schemaVersion() const { return schemaVersion_; }

private:
    // A cached prepared statement; a failure is a write's failure when
    // `forWrite`.
    sqlite3_stmt* prepared(const std::string& sql, bool forWrite);
    void checkIsGlossary();
    QString journalMode();
    void keepRollbackJournal();
    void readSchemaVersion();

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<QCollator> collator_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    quint64 writeCount_ = 0;
    quint64 transactionsEnded_ = 0;
    int smallCacheRequests_ = 0;
    std::string rowNumber_ = "rowid";
    int schemaVersion_ = 0;
};

// Asks for the small page cache while it lives, for one pass over many
// pages. Putting the cache back can only fail as the connection fails,
// which its next use reports; a scope that ends does not throw.
class SmallCacheScope {
public:
    explicit SmallCacheScope(SqliteConnection& db) : db_(db) { db_.useSmallCache(true); }
    ~SmallCacheScope()
    {
        try {
            db_.useSmallCache(false);
        } catch (...) {
            // Only the cache's size is lost.
        }
    }
    SmallCacheScope(const SmallCacheScope&) = delete;
    SmallCacheScope& operator=(const SmallCacheScope&) = delete;

private:
    SqliteConnection& db_;
};

// Resets a cached statement and clears its bindings when the scope ends.
class StatementGuard {
public:
    explicit StatementGuard(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementGuard()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

// One column of a statement's current row: its type, and its bytes or its
// number. Read through the column's value, which skips the checks that each
// of SQLite's column calls makes again: walks read millions of columns.
struct ColumnCell {
    int type = SQLITE_NULL;
    const char* data = nullptr; // a text (UTF-8) or blob, valid until the next step
    int length = 0;
    qint64 integer = 0;
    double real = 0;
};

inline ColumnCell readColumn(sqlite3_stmt* stmt, int column)
{
    // The value is used on the statement's own thread only.
    sqlite3_value* value = sqlite3_column_value(stmt, column);
    ColumnCell cell;
    cell.type = sqlite3_value_type(value);
    switch (cell.type) {
    case SQLITE_INTEGER:
        cell.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        // The text first, then its length in the encoding asked for.
        cell.data = reinterpret_cast<const char*>(sqlite3_value_text(value));
        cell.length = sqlite3_value_bytes(value);
        break;
    case SQLITE_BLOB:
        cell.data = static_cast<const char*>(sqlite3_value_blob(value));
        cell.length = sqlite3_value_bytes(value);
        break;
    default:
        break;
    }
    return cell;
}

// A stored value as the store gives it: a number, a text (UTF-8 decoded), a
// blob, or none.
QVariant variantOf(int type, qint64 integer, double real, const char* data, int length);
inline QVariant variantOf(const ColumnCell& cell)
{
    return variantOf(cell.type, cell.integer, cell.real, cell.data, cell.length);
}

// Binds a value as the store keeps it: texts as UTF-8, the database's own
// encoding, so SQLite stores them without converting them again; `utf8`
// keeps the converted text alive until the statement has run.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value, QByteArray& utf8);

// The page cache of an open glossary: a fixed 64 MB.
inline constexpr const char* CacheSizePragma = "PRAGMA cache_size=-65536";

// The collation of sorted record sets: letter case ignored, the user's locale followed.
inline constexpr const char* GlossaryCollation = "GLOSSARY";

// A database error number and plain text for a SQLite result code.
int storeErrorNumber(int sqliteCode);

} // namespace dexil::detail
