/*
 * Tells a glossary from other files in two stages: by its name before SQLite opens it, then
 * through an open connection, by looking for the table and by reading raw header bytes. The two
 * header checks share one reader and answer false when it fails, so a false there means "not shown
 * to be so", not proof of the opposite. The connection stays the caller's to close.
 */
#include "glossary_file.h"

#include "platform/shown_path.h"

#include <QFileInfo>
#include <cstring>

namespace dexil::detail {

namespace {

// SQLite's header keeps numbers with the highest byte first: the bytes 0x10 0x00 give 0x1000, or
// 4096. More than four bytes would push the first ones out of the result.
quint32 bigEndian(const unsigned char* bytes, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

void checkGlossaryName(const QString& path, const QString& notA, const QString& source)
{
    const QFileInfo info(path);
    // exists() follows links, so a link that leads nowhere counts as missing.
    if (path.trimmed().isEmpty() || !info.exists()) {
        throw DexilError(ErrorNumber::FileNotFound,
                         QStringLiteral("The file \"%1\" does not exist.").arg(shownPath(path)),
                         source);
    }
    if (info.isDir()) {
        throw DexilError(ErrorNumber::NotAGlossary,
                         QStringLiteral("\"%1\" is a folder, not %2.").arg(shownPath(path), notA),
                         source);
    }
}

TableLookup findGlossaryTable(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                "name = 'TPNote' COLLATE NOCASE",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    // Run after a failed prepare too: the statement is then null, which SQLite accepts here.
    sqlite3_finalize(stmt);
    return {rc, rc == SQLITE_ROW};
}

DexilError noGlossaryTable(const QString& path, const QString& source)
{
    return DexilError(ErrorNumber::NotAGlossary,
                      QStringLiteral("The file \"%1\" holds no glossary table (TPNote); it is not "
                                     "a glossary database.")
                          .arg(shownPath(path)),
                      source);
}

QString damagedText(const QString& path)
{
    return QStringLiteral("The file \"%1\" is damaged or is not a glossary database.")
        .arg(shownPath(path));
}

namespace {

// Reads the start of the file through SQLite's own handle of it: opening the
// file a second time and closing that would drop every lock this process
// holds on it, and another program could then take the file for unused.
// False when it cannot be read.
bool readHeader(sqlite3* db, unsigned char* header, int size, sqlite3_int64* fileSize)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    // A file shorter than `size` gives SQLite's short-read code rather than SQLITE_OK, so it ends
    // as false.
    return file->pMethods->xRead(file, header, size, 0) == SQLITE_OK &&
           file->pMethods->xFileSize(file, fileSize) == SQLITE_OK;
}

} // namespace

bool cutShort(sqlite3* db)
{
    unsigned char header[100];
    sqlite3_int64 size = 0;
    if (!readHeader(db, header, sizeof header, &size))
        return false;
    // Sixteen bytes, because the literal's closing NUL belongs to the signature.
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return false;
    quint64 pageSize = bigEndian(header + 16, 2);
    // Two bytes cannot hold 65536, so the format writes 1 for it.
    if (pageSize == 1)
        pageSize = 65536;
    const quint64 pageCount = bigEndian(header + 28, 4);
    // The page count is current only when these two counters agree; a writer that does not keep
    // the count leaves them different.
    const bool pageCountValid = bigEndian(header + 92, 4) == bigEndian(header + 24, 4);
    // With 4096-byte pages and a count of 10, a file of 40959 bytes is short and one of 40960 is
    // not.
    return pageCountValid && pageCount > 0 && quint64(size) < pageSize * pageCount;
}

bool isAccessDatabase(sqlite3* db)
{
    // An Access database (Jet 3 and 4, or ACE) names its engine in bytes 4 to 19.
    unsigned char header[20];
    sqlite3_int64 size = 0;
    if (!readHeader(db, header, sizeof header, &size))
        return false;
    return std::memcmp(header + 4, "Standard Jet DB", 16) == 0 ||
           std::memcmp(header + 4, "Standard ACE DB", 16) == 0;
}

} // namespace dexil::detail
