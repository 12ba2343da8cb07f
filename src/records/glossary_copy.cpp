#include "glossary_copy.h"

#include "glossary_file.h"
#include "platform/dexil_error.h"
#include "platform/file_kind.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"
#include "sqlite_connection.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <sqlite3.h>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Copy");
constexpr qint64 ChunkSize = qint64(1) << 20;

[[noreturn]] void fail(int number, const QString& text)
{
    throw DexilError(number, text, Source);
}

void checkSource(const QString& source)
{
    detail::checkGlossaryName(source, QStringLiteral("a file that can be copied"), Source);
    // Reading a FIFO would wait for a writer; a device may never end.
    if (const FileKind kind = fileKind(source); kind != FileKind::Regular)
        fail(ErrorNumber::NotAGlossary, QStringLiteral("\"%1\" cannot be copied: %2.")
                                            .arg(shownPath(source), notRegularReason(kind)));
}

// The checks of the target made before anything is read or written.
void checkTarget(const QString& source, const QString& target, ExistingTarget existing)
{
    // A FIFO, a device or a folder is never replaced by a copy.
    if (const std::optional<DexilError> refused = copyTargetProblem(target))
        throw *refused;
    const QFileInfo info(target);
    if (!info.exists())
        return;
    if (sameFile(source, target))
        fail(ErrorNumber::FileInUse,
             QStringLiteral("\"%1\" is the file being copied; a file cannot be copied onto itself.")
                 .arg(shownPath(target)));
    if (existing == ExistingTarget::Refuse)
        fail(ErrorNumber::FileExists,
             QStringLiteral("The file \"%1\" exists already.").arg(shownPath(target)));
}

int writeErrorNumber(const QSaveFile& file, const QString& target)
{
    if (file.error() == QFileDevice::ResourceError)
        return ErrorNumber::DiskFull;
    if (file.error() == QFileDevice::OpenError &&
        !QFileInfo(QFileInfo(target).absolutePath()).isWritable())
        return ErrorNumber::ReadOnly;
    return ErrorNumber::DiskError;
}

// Writes `size` bytes that `read(into, length, offset)` delivers into a file
// beside `target`, then renames it to `target`. Until the rename, the target
// is as it was; a failure, or an exception from `read`, removes the new file.
template <typename Read> void writeWhole(const QString& target, qint64 size, Read read)
{
    QSaveFile out(target);
    if (!openForSaving(out))
        fail(writeErrorNumber(out, target), QStringLiteral("Dexil could not create \"%1\": %2.")
                                                .arg(shownPath(target), out.errorString()));
    QByteArray buffer(int(std::min(size, ChunkSize)), Qt::Uninitialized);
    bool whole = true;
    for (qint64 at = 0; whole && at < size; at += buffer.size()) {
        buffer.resize(int(std::min(ChunkSize, size - at)));
        read(buffer.data(), buffer.size(), at);
        // A short write is a failure even when the device names no error.
        whole = writeAll(out, buffer);
    }
    // Looked at again before the rename: the name may have been given to
    // something else while the copy was written.
    if (const std::optional<DexilError> refused = copyTargetProblem(target); whole && refused) {
        out.cancelWriting();
        throw *refused;
    }
    if (!whole || !out.commit()) {
        const int number = writeErrorNumber(out, target);
        const QString reason = out.error() == QFileDevice::NoError
                                   ? QStringLiteral("only part of it could be written")
                                   : out.errorString();
        out.cancelWriting();
        fail(number, QStringLiteral("Dexil could not write \"%1\": %2. The file was neither "
                                    "created nor changed.")
                         .arg(shownPath(target), reason));
    }
}

// A glossary file held in a read transaction: while it lasts no other
// connection can write to the file, so its bytes form one committed state.
// The bytes are read through SQLite's own handle of the file; opening the
// file a second time and closing it would drop the process's locks on it.
class HeldGlossary {
public:
    HeldGlossary(const QString& path, int busyTimeoutMs) : path_(path)
    {
        try {
            open(busyTimeoutMs);
        } catch (...) {
            release();
            throw;
        }
    }
    ~HeldGlossary() { release(); }
    HeldGlossary(const HeldGlossary&) = delete;
    HeldGlossary& operator=(const HeldGlossary&) = delete;

    qint64 size() const
    {
        sqlite3_int64 bytes = 0;
        if (file_->pMethods->xFileSize(file_, &bytes) != SQLITE_OK)
            fail(ErrorNumber::DiskError,
                 QStringLiteral("Dexil could not read \"%1\".").arg(shownPath(path_)));
        return bytes;
    }

    void read(char* into, qint64 length, qint64 offset) const
    {
        const int rc = file_->pMethods->xRead(file_, into, int(length), offset);
        if (rc != SQLITE_OK)
            fail(ErrorNumber::DiskError,
                 QStringLiteral("Dexil could not read \"%1\" (%2).")
                     .arg(shownPath(path_), QString::fromUtf8(sqlite3_errstr(rc))));
    }

private:
    void open(int busyTimeoutMs)
    {
        const QFileInfo info(path_);
        // A writable handle lets SQLite roll back a journal a crashed writer
        // left, before the bytes are read.
        const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
        const int flags =
            (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
        const int rc = detail::openGlossaryFile(path_, flags, &db_);
        if (rc != SQLITE_OK)
            failWith(rc);
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        leaveWal();
        exec("BEGIN");
        inTransaction_ = true;
        if (!hasGlossaryTable())
            throw detail::noGlossaryTable(path_, Source);
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
            !file_ || !file_->pMethods)
            fail(ErrorNumber::DiskError,
                 QStringLiteral("Dexil could not read \"%1\".").arg(shownPath(path_)));
    }
    // Ends the transaction, which releases the lock, and closes the handle.
    void release()
    {
        if (inTransaction_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        inTransaction_ = false;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    [[noreturn]] void failWith(int rc) const
    {
        const int number = detail::storeErrorNumber(rc);
        switch (number) {
        case ErrorNumber::Locked:
            fail(number, QStringLiteral("The glossary \"%1\" is being changed by another program, "
                                        "so it could not be copied. Try again when it has "
                                        "finished.")
                             .arg(shownPath(path_)));
        case ErrorNumber::NotAGlossary:
            fail(number, detail::damagedText(path_));
        default:
            fail(number, QStringLiteral("Dexil could not read \"%1\": %2.")
                             .arg(shownPath(path_), QString::fromUtf8(sqlite3_errstr(rc))));
        }
    }

    void exec(const char* sql) const
    {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failWith(rc);
    }

    QString journalMode() const
    {
        const detail::JournalMode current = detail::readJournalMode(db_);
        if (current.rc != SQLITE_ROW)
            failWith(current.rc);
        return current.mode;
    }

    // A file in WAL mode keeps committed pages beside it, in its -wal file;
    // only back in rollback-journal mode is the file alone the database.
    void leaveWal() const
    {
        if (journalMode() != u"wal")
            return;
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (journalMode() == u"wal")
            fail(ErrorNumber::FileInUse,
                 QStringLiteral("The glossary \"%1\" is open in another program that keeps "
                                "part of it in a separate log file, so it could not be copied "
                                "whole. Try again when that program has closed it.")
                     .arg(shownPath(path_)));
    }

    // The first read of the transaction takes the shared lock that keeps
    // writers out until the transaction ends.
    bool hasGlossaryTable() const
    {
        const detail::TableLookup table = detail::findGlossaryTable(db_);
        if (table.rc != SQLITE_ROW && table.rc != SQLITE_DONE)
            failWith(table.rc);
        return table.found;
    }

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_file* file_ = nullptr;
    bool inTransaction_ = false;
};

} // namespace

std::optional<DexilError> copyTargetProblem(const QString& target)
{
    if (const std::optional<QString> problem = outputTargetProblem(target, OutputTarget::Database))
        return DexilError(
            ErrorNumber::FileInUse,
            QStringLiteral("Dexil cannot write \"%1\": %2.").arg(shownPath(target), *problem),
            Source);
    return std::nullopt;
}

void copyGlossary(const QString& source, const QString& target, ExistingTarget existing,
                  int busyTimeoutMs)
{
    checkSource(source);
    checkTarget(source, target, existing);
    for (const char* suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(target) && QFileInfo::exists(target + QLatin1String(suffix)))
            fail(ErrorNumber::FileInUse,
                 QStringLiteral("\"%1\" was not replaced: the file \"%2\" beside it shows that "
                                "another program has it open or did not finish writing it.")
                     .arg(shownPath(target), shownPath(target + QLatin1String(suffix))));
    }
    const HeldGlossary held(source, busyTimeoutMs);
    writeWhole(target, held.size(), [&held](char* into, qint64 length, qint64 offset) {
        held.read(into, length, offset);
    });
}

void copyFileWhole(const QString& source, const QString& target, ExistingTarget existing)
{
    checkSource(source);
    checkTarget(source, target, existing);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(ErrorNumber::DiskError, QStringLiteral("Dexil could not read \"%1\": %2.")
                                         .arg(shownPath(source), in.errorString()));
    writeWhole(target, in.size(), [&in, &source](char* into, qint64 length, qint64 offset) {
        if (!in.seek(offset) || in.read(into, length) != length)
            fail(ErrorNumber::DiskError, QStringLiteral("Dexil could not read \"%1\": %2.")
                                             .arg(shownPath(source), in.errorString()));
    });
}

} // namespace dexil
