/*
 * Checks a SQLite VFS that holds writes back, both by calling its file methods directly and by
 * running SQLite transactions over it. The VFS under test sits on a recording VFS, which notes
 * calls made on main database files, can make their writes fail, and otherwise passes them to the
 * system's own VFS. A test writes through the upper layer, then compares the recorded order of
 * calls, the result codes and the bytes read back. The recorder is built before the layer above
 * it, and files and connections are closed before either goes away.
 */
#include "platform/deferred_write_vfs.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QFile>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using namespace dexil;
using dexil::test::TempFolder;

namespace {

// A VFS over the system's own that writes down, in order, what reaches
// the main database files, and fails their writes from a given offset on.
class RecordingVfs {
public:
    RecordingVfs() : system_(sqlite3_vfs_find(nullptr))
    {
        // Starting from a copy keeps the system's functions for everything but opening, such as
        // deleting files and checking for their existence.
        vfs_ = *system_;
        vfs_.zName = "dexil-test-recording";
        // SQLite allocates this many bytes for a file handle. The handle holds a File followed by
        // the system's own handle, so both sizes are needed.
        vfs_.szOsFile = int(sizeof(File)) + system_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = open;
        // The 0 keeps this VFS from becoming the default, so a lookup with a null name still finds
        // the system's own.
        sqlite3_vfs_register(&vfs_, 0);
    }
    ~RecordingVfs() { sqlite3_vfs_unregister(&vfs_); }
    // SQLite keeps the address of vfs_, and pAppData points back at this object, so a copy would
    // carry a pointer to the wrong recorder.
    RecordingVfs(const RecordingVfs&) = delete;
    RecordingVfs& operator=(const RecordingVfs&) = delete;

    sqlite3_vfs* vfs() { return &vfs_; }

    // Writes that reach at or past `offset` fail with `rc` (SQLITE_OK:
    // none), the first `times` of them (all when negative).
    void failWritesFrom(sqlite3_int64 offset, int rc = SQLITE_FULL, int times = -1)
    {
        // The result code is stored last because write() looks at it first: when failures are
        // switched on, a concurrent write that sees the new code also sees the new offset and
        // count.
        failFrom_ = offset;
        failTimes_ = times;
        failRc_ = rc;
    }
    // What the files claim of the device besides the system's own claims.
    void claim(int characteristics) { claimed_ = characteristics; }
    std::vector<std::string> calls() const
    {
        // The list is copied under the lock, so a test can walk its copy while further calls are
        // being noted.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clearCalls()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    // The handle SQLite sees for a main database file. The base has to stay the first member,
    // since pointers to it are cast to File and back.
    struct File {
        sqlite3_file base;
        RecordingVfs* owner;
        // The system's handle starts directly behind this struct, in the extra room that szOsFile
        // asks for.
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    void note(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    static File& of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
    static const sqlite3_io_methods& realMethods(sqlite3_file* file)
    {
        return *of(file).real()->pMethods;
    }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out)
    {
        auto* self = static_cast<RecordingVfs*>(vfs->pAppData);
        // Journals and other files that are not main databases are opened by the system's VFS
        // straight into the caller's handle. They have no File in front, so they are neither
        // recorded nor made to fail.
        if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
            return self->system_->xOpen(self->system_, name, file, flags, out);
        File& made = of(file);
        // SQLite closes a handle whose pMethods is set even if opening it failed. It stays null
        // until the system's open succeeds, so a failed open is not followed by a close through
        // Methods.
        made.base.pMethods = nullptr;
        made.owner = self;
        // The system's VFS is passed here, not the copy, because the copy's pAppData has been
        // replaced and the system's open must find its own.
        const int rc = self->system_->xOpen(self->system_, name, made.real(), flags, out);
        if (rc == SQLITE_OK)
            made.base.pMethods = &Methods;
        return rc;
    }

    static int close(sqlite3_file* file)
    {
        of(file).owner->note("close");
        return realMethods(file).xClose(of(file).real());
    }
    static int read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
    {
        of(file).owner->note("read " + std::to_string(offset));
        return realMethods(file).xRead(of(file).real(), into, amount, offset);
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        RecordingVfs& owner = *of(file).owner;
        // The call is noted before the failure check, so an attempt that fails appears in the
        // record too.
        owner.note("write " + std::to_string(offset) + " " + std::to_string(amount));
        // The end of the write decides. With failFrom_ at 4096, 4096 bytes at offset 0 end exactly
        // there and pass, while 8192 bytes at offset 0 fail as a whole and none of them reach the
        // file. A negative failTimes_ is not counted down, so such failures go on until they are
        // switched off.
        if (owner.failRc_ != SQLITE_OK && offset + amount > owner.failFrom_ &&
            owner.failTimes_ != 0) {
            if (owner.failTimes_ > 0)
                --owner.failTimes_;
            return owner.failRc_;
        }
        return realMethods(file).xWrite(of(file).real(), data, amount, offset);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        of(file).owner->note("truncate");
        return realMethods(file).xTruncate(of(file).real(), size);
    }
    static int sync(sqlite3_file* file, int flags)
    {
        of(file).owner->note("sync");
        return realMethods(file).xSync(of(file).real(), flags);
    }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size)
    {
        of(file).owner->note("size");
        return realMethods(file).xFileSize(of(file).real(), size);
    }
    static int lock(sqlite3_file* file, int level)
    {
        of(file).owner->note("lock " + std::to_string(level));
        return realMethods(file).xLock(of(file).real(), level);
    }
    static int unlock(sqlite3_file* file, int level)
    {
        of(file).owner->note("unlock " + std::to_string(level));
        return realMethods(file).xUnlock(of(file).real(), level);
    }
    static int checkReserved(sqlite3_file* file, int* out)
    {
        // This query and the three methods after it are passed on without a note, so they do not
        // appear between the calls whose order the tests compare.
        return realMethods(file).xCheckReservedLock(of(file).real(), out);
    }
    static int fileControl(sqlite3_file* file, int op, void* arg)
    {
        return realMethods(file).xFileControl(of(file).real(), op, arg);
    }
    static int sectorSize(sqlite3_file* file)
    {
        return realMethods(file).xSectorSize(of(file).real());
    }
    static int characteristics(sqlite3_file* file)
    {
        return realMethods(file).xDeviceCharacteristics(of(file).real()) | of(file).owner->claimed_;
    }
    // Version 1 tells SQLite that the methods end with the device characteristics, so the six null
    // entries for shared memory and memory mapping are not called.
    static constexpr sqlite3_io_methods Methods = {1,
                                                   close,
                                                   read,
                                                   write,
                                                   truncate,
                                                   sync,
                                                   fileSize,
                                                   lock,
                                                   unlock,
                                                   checkReserved,
                                                   fileControl,
                                                   sectorSize,
                                                   characteristics,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};

    sqlite3_vfs* system_;
    sqlite3_vfs vfs_{};
    // These settings are atomic so that a test can change them while a write is under way on
    // another thread.
    std::atomic<sqlite3_int64> failFrom_ = 0;
    std::atomic<int> failRc_ = SQLITE_OK;
    std::atomic<int> failTimes_ = -1;
    std::atomic<int> claimed_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A main database file opened through the VFS under test, used directly.
class ShimFile {
public:
    // The buffer plays the part of the handle SQLite would allocate, and its size comes from the
    // VFS. It starts zeroed, so pMethods is null before the open. The name is a member because a
    // VFS may keep the pointer until the file is closed.
    ShimFile(sqlite3_vfs* vfs, const QString& path)
        : vfs_(vfs), name_(QFile::encodeName(path)), buffer_(std::size_t(vfs->szOsFile))
    {
        int out = 0;
        rc_ = vfs_->xOpen(vfs_, name_.constData(), file(),
                          SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &out);
    }
    ~ShimFile()
    {
        if (open())
            close();
    }
    ShimFile(const ShimFile&) = delete;
    ShimFile& operator=(const ShimFile&) = delete;

    // Both conditions matter: the open must have succeeded, and the handle must have methods to
    // call.
    bool open() const { return rc_ == SQLITE_OK && file()->pMethods; }
    sqlite3_file* file() const { return reinterpret_cast<sqlite3_file*>(buffer_.data()); }
    const sqlite3_io_methods& methods() const { return *file()->pMethods; }

    int write(const QByteArray& bytes, sqlite3_int64 offset)
    {
        return methods().xWrite(file(), bytes.constData(), int(bytes.size()), offset);
    }
    QByteArray read(int amount, sqlite3_int64 offset, int* rc = nullptr)
    {
        // The question marks make bytes that the read left untouched stand out in a comparison.
        QByteArray into(amount, '?');
        const int got = methods().xRead(file(), into.data(), amount, offset);
        if (rc)
            *rc = got;
        return into;
    }
    int close()
    {
        const int rc = methods().xClose(file());
        // Marks the handle as closed whatever the close returned, so open() turns false and the
        // destructor does not close it a second time.
        rc_ = SQLITE_MISUSE;
        return rc;
    }

private:
    sqlite3_vfs* vfs_;
    QByteArray name_;
    // Mutable because file() is const but hands out the writable pointer that the SQLite methods
    // take.
    mutable std::vector<char> buffer_;
    int rc_ = SQLITE_ERROR;
};

QByteArray page(char fill, int size = 4096)
{
    return QByteArray(size, fill);
}

// The index of the first call that starts with `prefix`, or -1.
int firstCall(const std::vector<std::string>& calls, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the start, so "lock" does not find
    // "unlock 0". A prefix that ends in a number also matches longer numbers: "write 4096" would
    // find "write 40960 4096" as well.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind(prefix, 0) == 0)
            return int(i);
    }
    return -1;
}

// The order of the members counts: the shim is built on the recorder's VFS, so the recorder comes
// first and is destroyed after it. Files declared in a test body are closed before both.
class DeferredWriteVfsTest : public ::testing::Test {
protected:
    RecordingVfs base;
    DeferredWriteVfs shim{"dexil-test-deferred", base.vfs()};
    TempFolder folder;

    // Asks SQLite's registry instead of the shim, so the result is null if the registration did
    // not take place.
    sqlite3_vfs* vfs() { return sqlite3_vfs_find(shim.name()); }
};

TEST_F(DeferredWriteVfsTest, IsRegisteredUnderItsNameAndNotAsTheDefault)
{
    ASSERT_TRUE(shim.registered());
    ASSERT_NE(vfs(), nullptr);
    EXPECT_STREQ(vfs()->zName, "dexil-test-deferred");
    EXPECT_NE(sqlite3_vfs_find(nullptr), vfs());
}

TEST_F(DeferredWriteVfsTest, ADeviceIsNotOfferedForBatchAtomicWrites)
{
    // SQLite would write a batch between two file controls and take the
    // second for its commit; the writes would still be waiting.
    base.claim(SQLITE_IOCAP_BATCH_ATOMIC | SQLITE_IOCAP_SEQUENTIAL);
    // The open comes after the claim, so the shim meets the claimed features whether it asks for
    // them at the open or later.
    ShimFile file(vfs(), folder.file("g.db"));
    ASSERT_TRUE(file.open());
    const int claimed = file.methods().xDeviceCharacteristics(file.file());
    // Just the batch bit has to be masked out; the sequential bit from the same claim must still
    // come through.
    EXPECT_EQ(claimed & SQLITE_IOCAP_BATCH_ATOMIC, 0);
    EXPECT_NE(claimed & SQLITE_IOCAP_SEQUENTIAL, 0);
}

TEST_F(DeferredWriteVfsTest, DataReadBackBeforeItsWriteIsDoneIsTheDataWritten)
{
    ShimFile file(vfs(), folder.file("g.db"));
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(page('a'), 0), SQLITE_OK);
    ASSERT_EQ(file.write(page('b'), 4096), SQLITE_OK);
    ASSERT_EQ(file.write(page('c'), 0), SQLITE_OK); // over the first, still waiting
    // A read within the pages, one across both, and one partly past what
    // was written.
    EXPECT_EQ(file.read(4096, 0), page('c'));
    // Offset 4000 leaves 96 bytes of the first page, and the remaining 4 come from the second.
    EXPECT_EQ(file.read(100, 4000), page('c', 96) + page('b', 4));
    int rc = SQLITE_OK;
    // The two pages end at 8192, so a read from 6144 finds 2048 bytes and must report a short read
    // for the rest.
    const QByteArray past = file.read(4096, 6144, &rc);
    EXPECT_EQ(rc, SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(past.first(2048), page('b', 2048));
    EXPECT_EQ(file.close(), SQLITE_OK);
    // Read as an ordinary file after the close, which shows that the waiting pages arrived there
    // and that the later write to offset 0 won.
    EXPECT_EQ(TempFolder::read(folder.file("g.db")), page('c') + page('b'));
}

TEST_F(DeferredWriteVfsTest, WritesAreDoneBeforeEachCallThatDependsOnThem)
{
    using Call = std::function<void(ShimFile&)>;
    struct Case {
        const char* name;
        const char* call; // what the file under it is asked after the writes
        Call run;
    };
    const std::vector<Case> cases = {
        {"sync", "sync", [](ShimFile& f) { f.methods().xSync(f.file(), SQLITE_SYNC_NORMAL); }},
        {"truncate", "truncate", [](ShimFile& f) { f.methods().xTruncate(f.file(), 8192); }},
        {"size", "size",
         [](ShimFile& f) {
             // The expected size counts all three pages, though none has been synced, so the size
             // must be taken after the waiting writes are done.
             sqlite3_int64 size = 0;
             f.methods().xFileSize(f.file(), &size);
             EXPECT_EQ(size, 3 * 4096);
         }},
        {"lock", "lock", [](ShimFile& f) { f.methods().xLock(f.file(), SQLITE_LOCK_SHARED); }},
        {"close", "close", [](ShimFile& f) { f.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases. Without this, the search below would find the write
        // and call of an earlier case.
        base.clearCalls();
        ShimFile file(vfs(), folder.file(QString::fromLatin1(c.name) + ".db"));
        ASSERT_TRUE(file.open());
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(file.write(page(char('a' + i)), i * 4096), SQLITE_OK);
        c.run(file);
        const std::vector<std::string> calls = base.calls();
        const int called = firstCall(calls, c.call);
        ASSERT_GE(called, 0);
        // The three pages reached the file before the call, in one write.
        const int written = firstCall(calls, "write 0 12288");
        EXPECT_GE(written, 0);
        // Nothing may come between the joined write and the call that needed it. Three
        // neighbouring pages of 4096 bytes make the single write of 12288.
        EXPECT_EQ(written, called - 1);
        if (file.open())
            file.close();
    }
}

TEST_F(DeferredWriteVfsTest, AFailedWriteIsReportedOnceByTheNextSyncAndItsBytesReadAsWritten)
{
    ShimFile file(vfs(), folder.file("g.db"));
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(page('a'), 0), SQLITE_OK);
    ASSERT_EQ(file.methods().xSync(file.file(), SQLITE_SYNC_NORMAL), SQLITE_OK);
    // The first page is already synced and ends at 4096, so only what is written from here on can
    // fail.
    base.failWritesFrom(4096);
    ASSERT_EQ(file.write(page('b'), 4096), SQLITE_OK); // waits, then fails
    // A lock change has the write tried; its failure waits for a sync.
    EXPECT_EQ(file.methods().xLock(file.file(), SQLITE_LOCK_SHARED), SQLITE_OK);
    EXPECT_NE(firstCall(base.calls(), "write 4096"), -1);
    // Until it is reported, the page reads back as it was written.
    EXPECT_EQ(file.read(4096, 4096), page('b'));
    // The lock change returned OK although the write had failed, so this sync is the first call to
    // pass the error on.
    EXPECT_EQ(file.methods().xSync(file.file(), SQLITE_SYNC_NORMAL), SQLITE_FULL);
    // Reported once: SQLite rolls back from its journal and goes on.
    base.failWritesFrom(0, SQLITE_OK);
    EXPECT_EQ(file.methods().xSync(file.file(), SQLITE_SYNC_NORMAL), SQLITE_OK);
    int rc = SQLITE_OK;
    // Once reported, the failed page is dropped. The file still ends at 4096, so a read from there
    // finds nothing and comes back short.
    file.read(4096, 4096, &rc);
    EXPECT_EQ(rc, SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(file.methods().xUnlock(file.file(), SQLITE_LOCK_NONE), SQLITE_OK);
}

TEST_F(DeferredWriteVfsTest, BytesOfAFailedWriteWrittenAgainSinceReadAsWrittenAgain)
{
    ShimFile file(vfs(), folder.file("g.db"));
    ASSERT_TRUE(file.open());
    // All three pages are on the file first, so stale 'a' bytes would show up in the reads below
    // if the failed write were forgotten.
    ASSERT_EQ(file.write(page('a', 3 * 4096), 0), SQLITE_OK);
    ASSERT_EQ(file.methods().xSync(file.file(), SQLITE_SYNC_NORMAL), SQLITE_OK);
    // The second page fails once; it is written again, whole and in part,
    // before the failure is known.
    base.failWritesFrom(4096, SQLITE_FULL, 1);
    // This covers the second and third pages. The next two writes replace the whole second page
    // and the first 100 bytes of the third.
    ASSERT_EQ(file.write(page('b', 8192), 4096), SQLITE_OK);
    ASSERT_EQ(file.write(page('c'), 4096), SQLITE_OK);
    ASSERT_EQ(file.write(page('d', 100), 8192), SQLITE_OK);
    ASSERT_EQ(file.methods().xLock(file.file(), SQLITE_LOCK_SHARED), SQLITE_OK);
    EXPECT_EQ(file.read(4096, 4096), page('c'));
    // The newest data wins byte by byte: 100 bytes of 'd', then the 3996 bytes of 'b' that nothing
    // has replaced since.
    EXPECT_EQ(file.read(4096, 8192), page('d', 100) + page('b', 3996));
    // The failure is still reported, although later writes replaced some of the bytes concerned.
    EXPECT_EQ(file.methods().xSync(file.file(), SQLITE_SYNC_NORMAL), SQLITE_FULL);
    EXPECT_EQ(file.methods().xUnlock(file.file(), SQLITE_LOCK_NONE), SQLITE_OK);
}

TEST_F(DeferredWriteVfsTest, AFailedWriteFailsTheNextCallThatCanReportIt)
{
    using Call = std::function<int(ShimFile&)>;
    struct Case {
        const char* name;
        Call run;
    };
    const std::vector<Case> cases = {
        {"write", [](ShimFile& f) { return f.write(page('z'), 0); }},
        {"truncate", [](ShimFile& f) { return f.methods().xTruncate(f.file(), 4096); }},
        {"size",
         [](ShimFile& f) {
             sqlite3_int64 size = 0;
             return f.methods().xFileSize(f.file(), &size);
         }},
        {"commit",
         [](ShimFile& f) {
             // SQLite sends this file control to the database file during a commit, just before
             // the sync, or in its place when syncing is turned off.
             return f.methods().xFileControl(f.file(), SQLITE_FCNTL_SYNC, nullptr);
         }},
        {"close", [](ShimFile& f) { return f.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base.failWritesFrom(0, SQLITE_OK);
        ShimFile file(vfs(), folder.file(QString::fromLatin1(c.name) + ".db"));
        ASSERT_TRUE(file.open());
        // Switched on after the open, so the failure can only concern the page written next.
        base.failWritesFrom(0, SQLITE_IOERR_WRITE);
        ASSERT_EQ(file.write(page('a'), 0), SQLITE_OK);
        // The write is tried, and fails, by the time the lock changes.
        ASSERT_EQ(file.methods().xLock(file.file(), SQLITE_LOCK_SHARED), SQLITE_OK);
        // Whatever the call itself would have returned, it must pass on the exact code of the
        // earlier write.
        EXPECT_EQ(c.run(file), SQLITE_IOERR_WRITE);
        base.failWritesFrom(0, SQLITE_OK);
        // The close case has already closed its file, and closing it again would go through a
        // handle that is no longer valid.
        if (file.open())
            file.close();
    }
}

// SQLite over the VFS: a glossary-like table, a transaction larger than
// its page cache, so that pages are written before the commit.
class DeferredWriteDatabaseTest : public DeferredWriteVfsTest {
protected:
    sqlite3* db = nullptr;
    QString path;

    void SetUp() override
    {
        path = folder.file("g.db");
        // Naming the shim's VFS routes this connection through it and the recorder below, without
        // changing the default for other connections.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, shim.name()),
                  SQLITE_OK);
        // A negative cache size is in KiB, so the cache holds about 256 KiB and a large
        // transaction has to write pages out before it commits. The index adds further pages that
        // change as rows go in.
        exec("PRAGMA synchronous=FULL; PRAGMA cache_size=-256;"
             "CREATE TABLE t(term TEXT, note TEXT); CREATE INDEX t_term ON t(term);");
    }
    // Runs before the fixture's members are destroyed, so the connection is closed while its VFS
    // still exists.
    void TearDown() override { sqlite3_close_v2(db); }

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    int insert(int from, int count)
    {
        // The rows are numbered from `from` up to, but not including, `from + count`: 0 and 20000
        // give 0 to 19999. Each note is 300 characters long, so 20000 rows hold about 6 MB of
        // notes, far more than the page cache.
        const std::string sql = "WITH RECURSIVE i(n) AS (SELECT " + std::to_string(from) +
                                " UNION ALL SELECT n + 1 FROM i WHERE n + 1 < " +
                                std::to_string(from + count) +
                                ") INSERT INTO t SELECT 'term ' || n, printf('%.300c', 'x') FROM i";
        return exec(sql.c_str());
    }
    qint64 single(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        // A statement that fails or has no row gives -1, which no count of rows can be.
        const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }
};

TEST_F(DeferredWriteDatabaseTest, CommittedRowsAreOnTheFileWhenTheCommitReturns)
{
    ASSERT_EQ(exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(insert(0, 20000), SQLITE_OK);
    ASSERT_EQ(exec("COMMIT"), SQLITE_OK);
    // Another connection, through the system's own VFS, reads them all.
    sqlite3* other = nullptr;
    // The null VFS name selects the system's own, so this connection sees just what is on the file
    // and nothing the shim might still hold back.
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(stmt, 0), 20000);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(other);
    // The file's last sync came after its last write.
    const std::vector<std::string> calls = base.calls();
    int lastWrite = -1;
    int lastSync = -1;
    for (int i = 0; i < int(calls.size()); ++i) {
        if (calls[size_t(i)].rfind("write", 0) == 0)
            lastWrite = i;
        if (calls[size_t(i)] == "sync")
            lastSync = i;
    }
    // Journal files are not recorded, so both positions belong to the database file. A write after
    // the last sync could be lost in a power cut even though the commit had returned.
    EXPECT_GT(lastSync, lastWrite);
}

TEST_F(DeferredWriteDatabaseTest, ADiskFullWhileWritingPagesFailsTheCommitAndTheJournalUndoesIt)
{
    ASSERT_EQ(insert(0, 1000), SQLITE_OK);
    // Pages times page size is the length of the file, here after the first 1000 rows were
    // committed on their own.
    const qint64 size = single("PRAGMA page_count") * single("PRAGMA page_size");
    // Pages past the file's end fail, as on a full disk.
    base.failWritesFrom(size);
    ASSERT_EQ(exec("BEGIN IMMEDIATE"), SQLITE_OK);
    // The failure may show during the insert, when the cache spills, or not before the commit;
    // either is accepted, so the commit is tried only if the insert succeeded.
    int rc = insert(1000, 20000);
    if (rc == SQLITE_OK)
        rc = exec("COMMIT");
    // The low byte is the primary result code, so an extended form of the error would match too.
    EXPECT_EQ(rc & 0xff, SQLITE_FULL);
    // The result is not checked because SQLite may already have rolled back by itself on a full
    // disk, and then this statement fails. The old pages that a rollback restores lie below the
    // failing offset, so their writes still pass.
    exec("ROLLBACK");
    base.failWritesFrom(0, SQLITE_OK);
    EXPECT_EQ(single("SELECT count(*) FROM t"), 1000);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // Matching the row count is not enough: this also compares the index with the table after the
    // rollback.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    // And it takes new rows again.
    EXPECT_EQ(insert(1000, 10), SQLITE_OK);
    EXPECT_EQ(single("SELECT count(*) FROM t"), 1010);
}

} // namespace
