#include "sqlite_connection.h"

#include "fields.h"
#include "store_error.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QVarLengthArray>
#include <cstring>

namespace dexil::detail {

namespace {

const QString Source = QStringLiteral("Dexil.Database");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Decodes UTF-8 into a buffer that is reused, so a sort does not allocate at
// every comparison.
QStringView decodeInto(QVarLengthArray<QChar, 256>& buffer, const void* text, int length)
{
    buffer.resize(length);
    const auto* bytes = static_cast<const unsigned char*>(text);
    // Most terms and categories are plain ASCII, which widens byte by byte.
    int i = 0;
    while (i < length && bytes[i] < 0x80) {
        buffer[i] = QChar(char16_t(bytes[i]));
        ++i;
    }
    if (i == length)
        return QStringView(buffer.data(), length);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar* end = decoder.appendToBuffer(buffer.data(),
                                        QByteArrayView(static_cast<const char*>(text), length));
    return QStringView(buffer.data(), end - buffer.data());
}

int collateGlossary(void* collator, int length1, const void* text1, int length2, const void* text2)
{
    // Equal bytes are equal in every collation; in a sort by category most
    // comparisons are between records of one category.
    if (length1 == length2 && std::memcmp(text1, text2, size_t(length1)) == 0)
        return 0;
    static thread_local QVarLengthArray<QChar, 256> first;
    static thread_local QVarLengthArray<QChar, 256> second;
    const auto* c = static_cast<const QCollator*>(collator);
    return c->compare(decodeInto(first, text1, length1), decodeInto(second, text2, length2));
}

quint32 bigEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A copy cut short keeps a valid header that promises more pages than the
// file holds; SQLite would only notice when it reaches the missing pages.
void checkNotTruncated(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return;
    quint64 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint64 pageCount = bigEndian(header, 28, 4);
    const bool pageCountValid = bigEndian(header, 92, 4) == bigEndian(header, 24, 4);
    if (pageCountValid && pageCount > 0 && quint64(file.size()) < pageSize * pageCount) {
        throw StoreError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file \"%1\" is damaged: it is shorter than the "
                                        "database it holds (a truncated copy?).")
                             .arg(shown(path)),
                         Source);
    }
}

} // namespace

int storeErrorNumber(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorNumber::Locked;
    case SQLITE_READONLY:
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
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists()) {
        throw StoreError(ErrorNumber::FileNotFound,
                         QStringLiteral("The file \"%1\" does not exist.").arg(shown(path)),
                         Source);
    }
    if (info.isDir()) {
        throw StoreError(
            ErrorNumber::NotAGlossary,
            QStringLiteral("\"%1\" is a folder, not a glossary database.").arg(shown(path)),
            Source);
    }
    if (!info.isReadable()) {
        throw StoreError(ErrorNumber::ReadOnly,
                         QStringLiteral("Dexil has no permission to read \"%1\".").arg(shown(path)),
                         Source);
    }
    if (!info.isWritable()) {
        throw StoreError(ErrorNumber::ReadOnly,
                         QStringLiteral("The file \"%1\" is read-only. Dexil can only open a "
                                        "glossary it may save changes to.")
                             .arg(shown(path)),
                         Source);
    }
    if (!QFileInfo(info.absolutePath()).isWritable()) {
        throw StoreError(ErrorNumber::ReadOnly,
                         QStringLiteral("The folder of \"%1\" is read-only. Dexil needs to write "
                                        "its journal beside the glossary to save changes safely.")
                             .arg(shown(path)),
                         Source);
    }
    if (info.size() == 0) {
        throw StoreError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file \"%1\" is empty; it is not a glossary database.")
                             .arg(shown(path)),
                         Source);
    }

    const int rc = sqlite3_open_v2(
        QFile::encodeName(path).constData(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int number = storeErrorNumber(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(number,
                         QStringLiteral("Dexil could not open \"%1\": %2.")
                             .arg(shown(path), QString::fromUtf8(sqlite3_errstr(rc))),
                         Source);
    }
    sqlite3_extended_result_codes(db_, 1);
    setBusyTimeout(busyTimeoutMs);

    collator_ = std::make_unique<QCollator>(QLocale());
    collator_->setCaseSensitivity(Qt::CaseInsensitive);
    sqlite3_create_collation_v2(db_, GlossaryCollation, SQLITE_UTF8, collator_.get(),
                                collateGlossary, nullptr);
    try {
        checkIsGlossary();
        // A rollback journal with full syncs: a committed record survives a
        // crash, and a byte copy of the closed file is a whole database.
        exec("PRAGMA synchronous=FULL");
        // A page cache of a fixed 64 MB: walking a large glossary twice (a
        // page's contents, then its entries) reads most pages from memory.
        exec("PRAGMA cache_size=-65536");
        sqlite3_stmt* mode = statement("PRAGMA journal_mode");
        StatementGuard guard(mode);
        if (sqlite3_step(mode) == SQLITE_ROW &&
            qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0) {
            // Another tool switched the file to WAL; go back when nobody else has it open.
            sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
    } catch (...) {
        close();
        throw;
    }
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
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, Source);
    statements_.emplace(sql, stmt);
    return stmt;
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
    const QString file = shown(path_);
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
        text =
            QStringLiteral("The file \"%1\" is damaged or is not a glossary database.").arg(file);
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
    throw StoreError(number, text, source);
}

void SqliteConnection::checkIsGlossary()
{
    // The first read also rolls back what a crashed writer left in a hot
    // journal, so the file is only judged after it.
    bool hasTable = false;
    try {
        sqlite3_stmt* find = statement("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name = 'TPNote' COLLATE NOCASE");
        StatementGuard guard(find);
        const int rc = sqlite3_step(find);
        if (rc == SQLITE_ROW)
            hasTable = true;
        else if (rc != SQLITE_DONE)
            fail(rc, Source);
    } catch (const StoreError& error) {
        checkNotTruncated(path_);
        if (error.number() == ErrorNumber::NotAGlossary) {
            throw StoreError(
                ErrorNumber::NotAGlossary,
                QStringLiteral("The file \"%1\" is not a glossary database.").arg(shown(path_)),
                Source);
        }
        throw;
    }
    checkNotTruncated(path_);
    if (!hasTable) {
        throw StoreError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The file \"%1\" holds no glossary table (TPNote); it is "
                                        "not a glossary database.")
                             .arg(shown(path_)),
                         Source);
    }

    QStringList missing;
    for (Field field : AllFields)
        missing << fieldName(field);
    sqlite3_stmt* columns = statement("SELECT name FROM pragma_table_info('TPNote')");
    StatementGuard guard(columns);
    int rc;
    while ((rc = sqlite3_step(columns)) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns, 0)));
        missing.removeIf(
            [&](const QString& m) { return m.compare(name, Qt::CaseInsensitive) == 0; });
    }
    if (rc != SQLITE_DONE)
        fail(rc, Source);
    if (!missing.isEmpty()) {
        throw StoreError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The glossary table of \"%1\" lacks the column(s) %2; it "
                                        "is not a glossary database.")
                             .arg(shown(path_), missing.join(QStringLiteral(", "))),
                         Source);
    }

    // Record sets keep their records by row number, which a table made
    // WITHOUT ROWID does not have.
    sqlite3_stmt* rows = nullptr;
    const int prepared = sqlite3_prepare_v2(db_, "SELECT rowid FROM TPNote", -1, &rows, nullptr);
    sqlite3_finalize(rows);
    if (prepared != SQLITE_OK) {
        throw StoreError(ErrorNumber::NotAGlossary,
                         QStringLiteral("The glossary table of \"%1\" has no row numbers (it was "
                                        "made WITHOUT ROWID); it is not a glossary database.")
                             .arg(shown(path_)),
                         Source);
    }
}

} // namespace dexil::detail
