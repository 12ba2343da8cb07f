#include "sqlite_connection.h"

#include "fields.h"
#include "glossary_file.h"
#include "glossary_order.h"
#include "platform/deferred_write_vfs.h"
#include "platform/dexil_error.h"
#include "platform/shown_path.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace dexil::detail {

namespace {

const QString Source = QStringLiteral("Dexil.Database");

int collateGlossary(void* collator, int length1, const void* text1, int length2, const void* text2)
{
    return compareGlossaryTexts(*static_cast<const QCollator*>(collator),
                                static_cast<const char*>(text1), length1,
                                static_cast<const char*>(text2), length2);
}

// The VFS of glossary files: the system's own, with the page writes of a
// glossary made on a thread of its own (DeferredWriteVfs). SQLite keeps a
// VFS for the whole process, so it is made once and lives as long; null,
// for the system's own, if it could not be registered.
const char* glossaryVfs()
{
    static const DeferredWriteVfs* const vfs =
        new DeferredWriteVfs("dexil-deferred-writes", sqlite3_vfs_find(nullptr));
    return vfs->registered() ? vfs->name() : nullptr;
}

} // namespace

int openGlossaryFile(const QString& path, int flags, sqlite3** db)
{
    // An absolute name is never read as a URI, whatever SQLite was built
    // with: "file:x.mdb" is the file of that name in the current folder.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int rc = sqlite3_open_v2(name.constData(), db,
                             (flags & ~SQLITE_OPEN_URI) | SQLITE_OPEN_EXRESCODE, glossaryVfs());
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(*db, 1);
    // The file's triggers, views and rules run only what is safe to run
    // from a file of unknown origin (trusted_schema off), and no SQL may
    // edit the schema or the pages behind SQLite's back (defensive).
    int defensive = 0;
    int trusted = 1;
    rc = sqlite3_db_config(*db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted);
    if (rc == SQLITE_OK && (defensive != 1 || trusted != 0))
        rc = SQLITE_MISUSE;
    return rc;
}

int storeErrorNumber(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorNumber::Locked;
    case SQLITE_READONLY:
        // SQLite refuses to write a file whose name no longer leads to it.
        if (sqliteCode == SQLITE_READONLY_DBMOVED)
            return ErrorNumber::FileMoved;
        return ErrorNumber::ReadOnly;
    case SQLITE_CONSTRAINT:
        if (sqliteCode == SQLITE_CONSTRAINT_UNIQUE || sqliteCode == SQLITE_CONSTRAINT_PRIMARYKEY)
            return ErrorNumber::Duplicate;
        if (sqliteCode == SQLITE_CONSTRAINT_NOTNULL)
            return ErrorNumber::ValueRequired;
        return ErrorNumber::RuleViolated;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ErrorNumber::NotAGlossary;
    case SQLITE_FULL:
        return ErrorNumber::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return ErrorNumber::DiskError;
    default:
        return ErrorNumber::Other;
    }
}

SqliteConnection::SqliteConnection(const QString& path, int busyTimeoutMs) : path_(path)
{
    checkGlossaryName(path, QStringLiteral("a glossary database"), Source);
    const QFileInfo info(path);
    if (!info.isReadable()) {
        throw DexilError(
            ErrorNumber::ReadOnly,
            QStringLiteral("Dexil has no permission to read \"%1\".").arg(shownPath(path)), Source);
    }
    if (!info.isWritable()) {
        throw DexilError(ErrorNumber::ReadOnly,
                         QStringLiteral("The file \"%1\" is read-only. Dexil can only open a "
                                        "glossary it may save changes to.")
                             .arg(shownPath(path)),
                         Source);
    }
    if (!QFileInfo(info.absolutePath()).isWritable()) {
        throw DexilError(ErrorNumber::ReadOnly,
                         QStringLiteral("The folder of \"%1\" is read-only. Dexil needs to write "
                                        "its journal beside the glossary to save changes safely.")
                             .arg(shownPath(path)),
                         Source);
    }
    if (info.size() == 0) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file \"%1\" is empty; it is not a glossary database.")
                             .arg(shownPath(path)),
                         Source);
    }

    const int rc = openGlossaryFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &db_);
    if (rc != SQLITE_OK) {
        const int number = storeErrorNumber(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DexilError(number,
                         QStringLiteral("Dexil could not open \"%1\": %2.")
                             .arg(shownPath(path), QString::fromUtf8(sqlite3_errstr(rc))),
                         Source);
    }
    setBusyTimeout(busyTimeoutMs);

    collator_ = std::make_unique<QCollator>(glossaryCollator());
    sqlite3_create_collation_v2(db_, GlossaryCollation, SQLITE_UTF8, collator_.get(),
                                collateGlossary, nullptr);
    sqlite3_commit_hook(
        db_,
        [](void* connection) {
            ++static_cast<SqliteConnection*>(connection)->transactionsEnded_;
            return 0; // the commit goes ahead
        },
        this);
    sqlite3_rollback_hook(
        db_,
        [](void* connection) { ++static_cast<SqliteConnection*>(connection)->transactionsEnded_; },
        this);
    try {
        checkIsGlossary();
        readSchemaVersion();
        keepRollbackJournal();
        // Full syncs: a committed record survives a crash.
        exec("PRAGMA synchronous=FULL");
        // A page cache of a fixed 64 MB: walking a large glossary twice (a
        // page's contents, then its entries) reads most pages from memory.
        exec(CacheSizePragma);
    } catch (...) {
        close();
        throw;
    }
}

std::string SqliteConnection::selectRows(const std::vector<Field>& fields) const
{
    std::string sql = "SELECT " + rowNumber_;
    for (Field field : fields)
        sql += ", " + fieldName(field).toStdString();
    return sql + " FROM TPNote";
}

void SqliteConnection::useSmallCache(bool on)
{
    smallCacheRequests_ = std::max(0, smallCacheRequests_ + (on ? 1 : -1));
    exec(smallCacheRequests_ > 0 ? "PRAGMA cache_size=-8192" : CacheSizePragma);
}

const QCollator& SqliteConnection::collator() const
{
    return *collator_;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::close()
{
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteConnection::setBusyTimeout(int ms)
{
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

sqlite3_stmt* SqliteConnection::statement(const std::string& sql)
{
    return prepared(sql, false);
}

sqlite3_stmt* SqliteConnection::writeStatement(const std::string& sql)
{
    return prepared(sql, true);
}

sqlite3_stmt* SqliteConnection::prepared(const std::string& sql, bool forWrite)
{
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (forWrite)
            failWrite(rc, Source);
        fail(rc, Source);
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteConnection::failWrite(int rc, const QString& source) const
{
    // A write fails with a plain SQL error when SQLite will not compile a
    // trigger or rule of the table (an unsafe function or virtual table, a
    // table it may not change, a table the trigger names that is gone).
    if ((rc & 0xff) == SQLITE_ERROR) {
        throw DexilError(ErrorNumber::RuleNotRun,
                         QStringLiteral("The glossary table has a trigger or rule that Dexil does "
                                        "not run (%1). The change was not made.")
                             .arg(QString::fromUtf8(sqlite3_errmsg(db_))),
                         source);
    }
    fail(rc, source);
}

void SqliteConnection::exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, Source);
}

void SqliteConnection::fail(int rc, const QString& source) const
{
    const int number = storeErrorNumber(rc);
    const QString file = shownPath(path_);
    const QString detail =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString text;
    switch (number) {
    case ErrorNumber::Locked:
        text = QStringLiteral("The glossary \"%1\" is locked by another program. Try again when "
                              "it has finished.")
                   .arg(file);
        break;
    case ErrorNumber::ReadOnly:
        text = QStringLiteral("The glossary \"%1\" cannot be changed: it is read-only.").arg(file);
        break;
    case ErrorNumber::FileMoved:
        text = QStringLiteral("The glossary \"%1\" was deleted, renamed or replaced by another "
                              "program after Dexil opened it, so the change was not made. Open "
                              "the glossary again with File > Open.")
                   .arg(file);
        break;
    case ErrorNumber::Duplicate:
        text = QStringLiteral("The change would create a duplicate value in an index of the "
                              "glossary table.");
        break;
    case ErrorNumber::ValueRequired:
        text =
            QStringLiteral("The glossary table requires a value that is empty (%1).").arg(detail);
        break;
    case ErrorNumber::RuleViolated:
        text = QStringLiteral("A rule of the glossary table refused the change (%1).").arg(detail);
        break;
    case ErrorNumber::NotAGlossary:
        text = damagedText(path_);
        break;
    case ErrorNumber::DiskFull:
        text = QStringLiteral("There is no space left on the disk of \"%1\".").arg(file);
        break;
    case ErrorNumber::DiskError:
        text = QStringLiteral("Dexil could not read or write \"%1\" (%2).").arg(file, detail);
        break;
    default:
        text = QStringLiteral("Database error in \"%1\": %2.").arg(file, detail);
        break;
    }
    throw DexilError(number, text, source);
}

void SqliteConnection::readSchemaVersion()
{
    sqlite3_stmt* read = statement("PRAGMA user_version");
    StatementGuard guard(read);
    const int rc = sqlite3_step(read);
    if (rc != SQLITE_ROW)
        fail(rc, Source);
    schemaVersion_ = sqlite3_column_int(read, 0);
    // A newer release may have changed the table in ways this one would
    // damage; such a file is left alone.
    if (schemaVersion_ > KnownSchemaVersion) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file \"%1\" was made by a newer version of Dexil "
                                        "(format %2); this version reads format %3 at most.")
                             .arg(shownPath(path_))
                             .arg(schemaVersion_)
                             .arg(KnownSchemaVersion),
                         Source);
    }
}

void SqliteConnection::checkIsGlossary()
{
    // The first read also rolls back what a crashed writer left in a hot
    // journal, so the file is only judged after it.
    const TableLookup table = findGlossaryTable(db_);
    if (table.rc != SQLITE_ROW && table.rc != SQLITE_DONE) {
        if (storeErrorNumber(table.rc) != ErrorNumber::NotAGlossary)
            fail(table.rc, Source);
        // SQLite refuses a file shorter than the pages its header promises
        // as damaged; a copy cut short is worth naming as such.
        if (cutShort(db_)) {
            throw DexilError(ErrorNumber::NotAGlossary,
                             QStringLiteral("The file \"%1\" is damaged: it is shorter than the "
                                            "database it holds (a truncated copy?).")
                                 .arg(shownPath(path_)),
                             Source);
        }
        if (isAccessDatabase(db_)) {
            throw DexilError(ErrorNumber::NotAGlossary,
                             QStringLiteral("The file \"%1\" is a Microsoft Access (Jet) "
                                            "database. Dexil keeps glossaries in SQLite files and "
                                            "cannot open an Access database yet.")
                                 .arg(shownPath(path_)),
                             Source);
        }
        throw DexilError(
            ErrorNumber::NotAGlossary,
            QStringLiteral("The file \"%1\" is not a glossary database.").arg(shownPath(path_)),
            Source);
    }
    if (!table.found)
        throw noGlossaryTable(path_, Source);

    QStringList missing;
    for (Field field : AllFields)
        missing << fieldName(field);
    QStringList columns;
    {
        // Every column, generated ones too: any of them may take a name.
        sqlite3_stmt* names = statement("SELECT name FROM pragma_table_xinfo('TPNote')");
        StatementGuard guard(names);
        int rc;
        while ((rc = sqlite3_step(names)) == SQLITE_ROW)
            columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
        if (rc != SQLITE_DONE)
            fail(rc, Source);
    }
    for (const QString& name : columns)
        missing.removeIf(
            [&](const QString& m) { return m.compare(name, Qt::CaseInsensitive) == 0; });
    if (!missing.isEmpty()) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The glossary table of \"%1\" lacks the column(s) %2; it "
                                        "is not a glossary database.")
                             .arg(shownPath(path_), missing.join(QStringLiteral(", "))),
                         Source);
    }

    // Record sets keep their records by row number. A column may hide one
    // of its names (a table made by CREATE TABLE ... AS SELECT rowid, * has
    // a column "rowid"), so the statements use the first name no column takes.
    rowNumber_.clear();
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (!columns.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            rowNumber_ = name;
            break;
        }
    }
    if (rowNumber_.empty()) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The glossary table of \"%1\" has columns named rowid, "
                                        "_rowid_ and oid, which hide its row numbers; it is not "
                                        "a glossary database.")
                             .arg(shownPath(path_)),
                         Source);
    }
    // A table made WITHOUT ROWID has no row numbers at all.
    sqlite3_stmt* rows = nullptr;
    const std::string sql = "SELECT " + rowNumber_ + " FROM TPNote";
    const int prepared = sqlite3_prepare_v2(db_, sql.c_str(), -1, &rows, nullptr);
    sqlite3_finalize(rows);
    if (prepared != SQLITE_OK) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The glossary table of \"%1\" has no row numbers (it was "
                                        "made WITHOUT ROWID); it is not a glossary database.")
                             .arg(shownPath(path_)),
                         Source);
    }
}

JournalMode readJournalMode(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    QString mode;
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return {rc, mode.toLower()};
}

QString SqliteConnection::journalMode()
{
    const JournalMode read = readJournalMode(db_);
    if (read.rc != SQLITE_ROW)
        fail(read.rc, Source);
    return read.mode;
}

void SqliteConnection::keepRollbackJournal()
{
    if (journalMode() != u"wal")
        return;
    // Another tool switched the file to WAL. It goes back to the rollback
    // journal when no other program has it open; SQLite refuses the switch
    // while a statement of this connection is still running, so none is.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // While another program has it open in WAL mode the file stays in that
    // mode, which SQLite keeps safe between processes as long as nobody
    // closes a handle of the file under it.
    if (rc != SQLITE_ROW && storeErrorNumber(rc) != ErrorNumber::Locked)
        fail(rc, Source);
}

QVariant variantOf(int type, qint64 integer, double real, const char* data, int length)
{
    switch (type) {
    case SQLITE_INTEGER:
        return QVariant(integer);
    case SQLITE_FLOAT:
        return QVariant(real);
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(data, length));
    case SQLITE_BLOB:
        return QVariant(QByteArray(data, length));
    default:
        return QVariant();
    }
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value, QByteArray& utf8)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, index, *static_cast<const qint64*>(value.constData()));
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        utf8 = static_cast<const QString*>(value.constData())->toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(stmt, index);
        break;
    }
}

} // namespace dexil::detail
