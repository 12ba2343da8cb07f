#include "deferred_write_vfs.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace dexil {

namespace {

// Bytes to write at one place in the file.
struct Run {
    sqlite3_int64 offset = 0;
    std::vector<char> bytes;

    sqlite3_int64 end() const { return offset + sqlite3_int64(bytes.size()); }
    bool overlaps(sqlite3_int64 start, sqlite3_int64 stop) const
    {
        return offset < stop && start < end();
    }
};

// The writes of one main database file and the thread that does them.
// Every call into the file under it holds fileMutex, so the two threads
// never use it at once. The runs wait in order; the first is the one being
// written while `writing_`.
class FileWriter {
public:
    FileWriter(sqlite3_file* real, std::size_t queueBytes, std::size_t runBytes)
        : real_(real), queueBytes_(queueBytes), runBytes_(runBytes),
          wakeBytes_(std::max(runBytes, queueBytes / 16))
    {
    }
    ~FileWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    sqlite3_file* real() const { return real_; }
    const sqlite3_io_methods& methods() const { return *real_->pMethods; }
    std::mutex& fileMutex() { return fileMutex_; }

    int write(const void* data, int amount, sqlite3_int64 offset)
    {
        try {
            return deferWrite(data, amount, offset);
        } catch (const std::exception&) {
            // No memory or no thread for it: this write is made at once,
            // after those before it, and so is every one after it.
            writeAtOnce();
            std::lock_guard file(fileMutex_);
            return methods().xWrite(real_, data, amount, offset);
        }
    }

    int read(void* into, int amount, sqlite3_int64 offset)
    {
        const sqlite3_int64 end = offset + amount;
        std::unique_lock lock(mutex_);
        const auto overlaps = [&](const Run& run) { return run.overlaps(offset, end); };
        const auto covers = [&](const Run& run) {
            return run.offset <= offset && run.end() >= end;
        };
        const bool waiting = std::any_of(waiting_.begin(), waiting_.end(), overlaps);
        if (waiting && !std::any_of(waiting_.begin(), waiting_.end(), covers) &&
            !std::any_of(failed_.begin(), failed_.end(), covers)) {
            // Partly written and partly waiting: read once it is all written.
            waitIdle(lock);
        }
        // Bytes still waiting, and bytes whose write failed and is not
        // reported yet, are read as they were written: SQLite learns of a
        // failure at its next write or sync, and until then reads back
        // what it wrote. They are laid over the file's in the order written.
        const bool covered = std::any_of(waiting_.begin(), waiting_.end(), covers) ||
                             std::any_of(failed_.begin(), failed_.end(), covers);
        int rc = SQLITE_OK;
        if (!covered) {
            std::lock_guard file(fileMutex_);
            rc = methods().xRead(real_, into, amount, offset);
            if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
                return rc;
        }
        const auto lay = [&](const Run& run) {
            if (!run.overlaps(offset, end))
                return;
            const sqlite3_int64 from = std::max(offset, run.offset);
            const sqlite3_int64 to = std::min(end, run.end());
            std::memcpy(static_cast<char*>(into) + (from - offset),
                        run.bytes.data() + (from - run.offset), std::size_t(to - from));
        };
        std::for_each(failed_.begin(), failed_.end(), lay);
        std::for_each(waiting_.begin(), waiting_.end(), lay);
        return rc;
    }

    // Waits until every write asked for is done.
    void drain()
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
    }

    // Waits for the writes, then reports the failure of one of them once.
    int drainAndReport()
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
        return error_ == SQLITE_OK ? SQLITE_OK : takeError(lock);
    }

    // From now on every write is made at once (a file in WAL mode, whose
    // other readers learn of new pages through shared memory, not locks).
    void writeAtOnce()
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
        deferring_ = false;
    }

private:
    int deferWrite(const void* data, int amount, sqlite3_int64 offset)
    {
        std::unique_lock lock(mutex_);
        if (error_ != SQLITE_OK)
            return takeError(lock);
        if (!deferring_) {
            lock.unlock();
            std::lock_guard file(fileMutex_);
            return methods().xWrite(real_, data, amount, offset);
        }
        // Started before anything waits for it.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        const auto size = std::size_t(amount);
        if (waitingBytes_ > 0 && waitingBytes_ + size > queueBytes_) {
            ++waiters_;
            wakeWriter();
            done_.wait(lock,
                       [&] { return waitingBytes_ == 0 || waitingBytes_ + size <= queueBytes_; });
            --waiters_;
            if (error_ != SQLITE_OK)
                return takeError(lock);
        }
        const char* bytes = static_cast<const char*>(data);
        // The run being written is not added to: its bytes are in use.
        const bool adds = !waiting_.empty() && !(writing_ && waiting_.size() == 1) &&
                          waiting_.back().end() == offset &&
                          waiting_.back().bytes.size() + size <= runBytes_;
        if (adds) {
            std::vector<char>& run = waiting_.back().bytes;
            run.insert(run.end(), bytes, bytes + size);
        } else {
            Run run;
            run.offset = offset;
            if (!spare_.empty()) {
                run.bytes = std::move(spare_.back());
                spare_.pop_back();
                spareBytes_ -= run.bytes.capacity();
            }
            run.bytes.assign(bytes, bytes + size);
            waiting_.push_back(std::move(run));
        }
        waitingBytes_ += size;
        // The thread starts on a few runs at once rather than on each page.
        if (waitingBytes_ >= wakeBytes_)
            wakeWriter();
        return SQLITE_OK;
    }

    void wakeWriter()
    {
        if (writerSleeping_)
            work_.notify_one();
    }

    void waitIdle(std::unique_lock<std::mutex>& lock)
    {
        if (waiting_.empty())
            return;
        ++waiters_;
        wakeWriter();
        done_.wait(lock, [this] { return waiting_.empty(); });
        --waiters_;
    }

    // The failure of a write made on the thread, with what it failed to
    // write let go: its batch is rolled back from the journal or the file
    // cut back to its size before.
    int takeError(std::unique_lock<std::mutex>& lock)
    {
        waitIdle(lock);
        const int rc = error_;
        error_ = SQLITE_OK;
        for (Run& run : failed_)
            keepSpare(std::move(run.bytes));
        failed_.clear();
        return rc;
    }

    // What a failed write was to put where a later write succeeded is
    // no longer what the file is to hold there.
    void supersede(const Run& written)
    {
        if (failed_.empty())
            return;
        std::vector<Run> kept;
        for (Run& run : failed_) {
            if (!run.overlaps(written.offset, written.end())) {
                kept.push_back(std::move(run));
                continue;
            }
            if (run.offset < written.offset) {
                Run before;
                before.offset = run.offset;
                before.bytes.assign(run.bytes.begin(),
                                    run.bytes.begin() + (written.offset - run.offset));
                kept.push_back(std::move(before));
            }
            if (run.end() > written.end()) {
                Run after;
                after.offset = written.end();
                after.bytes.assign(run.bytes.begin() + (written.end() - run.offset),
                                   run.bytes.end());
                kept.push_back(std::move(after));
            }
        }
        failed_ = std::move(kept);
    }

    void keepSpare(std::vector<char> bytes)
    {
        if (spareBytes_ + bytes.capacity() > queueBytes_)
            return;
        spareBytes_ += bytes.capacity();
        bytes.clear();
        spare_.push_back(std::move(bytes));
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (waiting_.empty() || (waitingBytes_ < wakeBytes_ && waiters_ == 0)) {
                writerSleeping_ = true;
                work_.wait(lock, [this] {
                    return stopping_ || waitingBytes_ >= wakeBytes_ ||
                           (waiters_ > 0 && !waiting_.empty());
                });
                writerSleeping_ = false;
            }
            if (waiting_.empty()) {
                if (stopping_)
                    return;
                continue;
            }
            // Once started, the thread writes until nothing waits.
            while (!waiting_.empty()) {
                Run& run = waiting_.front();
                writing_ = true;
                lock.unlock();
                int rc;
                {
                    std::lock_guard file(fileMutex_);
                    rc = methods().xWrite(real_, run.bytes.data(), int(run.bytes.size()),
                                          run.offset);
                }
                lock.lock();
                writing_ = false;
                waitingBytes_ -= run.bytes.size();
                if (rc != SQLITE_OK) {
                    if (error_ == SQLITE_OK)
                        error_ = rc;
                    try {
                        failed_.push_back(std::move(run));
                    } catch (const std::bad_alloc&) {
                        // Only the reading back of these bytes is lost;
                        // the failure is reported all the same.
                    }
                } else {
                    supersede(run);
                    keepSpare(std::move(run.bytes));
                }
                waiting_.pop_front();
                if (waiters_ > 0)
                    done_.notify_all();
            }
        }
    }

    sqlite3_file* real_;
    const std::size_t queueBytes_;
    const std::size_t runBytes_;
    const std::size_t wakeBytes_;
    std::mutex fileMutex_;
    std::mutex mutex_;
    std::condition_variable work_; // the thread waits for runs
    std::condition_variable done_; // the others wait for the thread
    std::deque<Run> waiting_;
    std::size_t waitingBytes_ = 0;
    bool writing_ = false;
    bool writerSleeping_ = false;
    int waiters_ = 0;
    bool deferring_ = true;
    bool stopping_ = false;
    // The first failure of a write not reported yet, and the writes that
    // failed since the last report.
    int error_ = SQLITE_OK;
    std::vector<Run> failed_;
    std::vector<std::vector<char>> spare_;
    std::size_t spareBytes_ = 0;
    std::thread thread_;
};

// A main database file: this header, then the base VFS's file.
struct ShimFile {
    sqlite3_file base;
    FileWriter* writer;
};
constexpr std::size_t HeaderBytes = (sizeof(ShimFile) + 15) / 16 * 16;

FileWriter& writerOf(sqlite3_file* file)
{
    return *reinterpret_cast<ShimFile*>(file)->writer;
}

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + HeaderBytes);
}

// Calls `method` of the file under it, alone.
template <typename Method, typename... Args>
int atOnce(sqlite3_file* file, Method method, Args... args)
{
    FileWriter& writer = writerOf(file);
    std::lock_guard lock(writer.fileMutex());
    return (writer.methods().*method)(writer.real(), args...);
}

// The same once the writes asked for before are done.
template <typename Method, typename... Args>
int afterWrites(sqlite3_file* file, Method method, Args... args)
{
    writerOf(file).drain();
    return atOnce(file, method, args...);
}

// The same, and a failed write asked for before fails this call.
template <typename Method, typename... Args>
int reportingWrites(sqlite3_file* file, Method method, Args... args)
{
    if (const int rc = writerOf(file).drainAndReport(); rc != SQLITE_OK)
        return rc;
    return atOnce(file, method, args...);
}

int shimClose(sqlite3_file* file)
{
    auto* shim = reinterpret_cast<ShimFile*>(file);
    const int failed = shim->writer->drainAndReport();
    delete shim->writer;
    shim->writer = nullptr;
    sqlite3_file* real = realOf(file);
    const int rc = real->pMethods->xClose(real);
    file->pMethods = nullptr;
    return failed != SQLITE_OK ? failed : rc;
}

int shimRead(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    return writerOf(file).read(into, amount, offset);
}

int shimWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    return writerOf(file).write(data, amount, offset);
}

int shimTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return reportingWrites(file, &sqlite3_io_methods::xTruncate, size);
}

int shimSync(sqlite3_file* file, int flags)
{
    return reportingWrites(file, &sqlite3_io_methods::xSync, flags);
}

int shimFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return reportingWrites(file, &sqlite3_io_methods::xFileSize, size);
}

int shimLock(sqlite3_file* file, int level)
{
    return afterWrites(file, &sqlite3_io_methods::xLock, level);
}

int shimUnlock(sqlite3_file* file, int level)
{
    return afterWrites(file, &sqlite3_io_methods::xUnlock, level);
}

int shimCheckReservedLock(sqlite3_file* file, int* reserved)
{
    return atOnce(file, &sqlite3_io_methods::xCheckReservedLock, reserved);
}

int shimFileControl(sqlite3_file* file, int op, void* arg)
{
    switch (op) {
    case SQLITE_FCNTL_SIZE_HINT:
        // Asked before each write that grows the file; the writes after
        // it land within the size it gives.
        return atOnce(file, &sqlite3_io_methods::xFileControl, op, arg);
    case SQLITE_FCNTL_SYNC:
    case SQLITE_FCNTL_COMMIT_PHASETWO:
        // A commit asks these whether or not it syncs the file.
        return reportingWrites(file, &sqlite3_io_methods::xFileControl, op, arg);
    default:
        return afterWrites(file, &sqlite3_io_methods::xFileControl, op, arg);
    }
}

int shimSectorSize(sqlite3_file* file)
{
    return atOnce(file, &sqlite3_io_methods::xSectorSize);
}

int shimDeviceCharacteristics(sqlite3_file* file)
{
    // Not batch-atomic: SQLite's atomic commit of a batch of writes would
    // need them written between its two file controls.
    return atOnce(file, &sqlite3_io_methods::xDeviceCharacteristics) & ~SQLITE_IOCAP_BATCH_ATOMIC;
}

int shimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped)
{
    writerOf(file).writeAtOnce();
    return atOnce(file, &sqlite3_io_methods::xShmMap, region, size, extend, mapped);
}

int shimShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return afterWrites(file, &sqlite3_io_methods::xShmLock, offset, n, flags);
}

void shimShmBarrier(sqlite3_file* file)
{
    FileWriter& writer = writerOf(file);
    writer.drain();
    std::lock_guard lock(writer.fileMutex());
    writer.methods().xShmBarrier(writer.real());
}

int shimShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return afterWrites(file, &sqlite3_io_methods::xShmUnmap, deleteFlag);
}

int shimFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page)
{
    return afterWrites(file, &sqlite3_io_methods::xFetch, offset, amount, page);
}

int shimUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return atOnce(file, &sqlite3_io_methods::xUnfetch, offset, page);
}

// The methods of a main database file whose file under it has `version`:
// the shim offers what that file offers.
constexpr sqlite3_io_methods methodsOfVersion(int version)
{
    return {version,
            shimClose,
            shimRead,
            shimWrite,
            shimTruncate,
            shimSync,
            shimFileSize,
            shimLock,
            shimUnlock,
            shimCheckReservedLock,
            shimFileControl,
            shimSectorSize,
            shimDeviceCharacteristics,
            version >= 2 ? shimShmMap : nullptr,
            version >= 2 ? shimShmLock : nullptr,
            version >= 2 ? shimShmBarrier : nullptr,
            version >= 2 ? shimShmUnmap : nullptr,
            version >= 3 ? shimFetch : nullptr,
            version >= 3 ? shimUnfetch : nullptr};
}
constexpr sqlite3_io_methods Methods1 = methodsOfVersion(1);
constexpr sqlite3_io_methods Methods2 = methodsOfVersion(2);
constexpr sqlite3_io_methods Methods3 = methodsOfVersion(3);

const sqlite3_io_methods* methodsFor(const sqlite3_io_methods& real)
{
    if (real.iVersion >= 3)
        return &Methods3;
    return real.iVersion == 2 ? &Methods2 : &Methods1;
}

DeferredWriteVfs& shimOf(sqlite3_vfs* vfs)
{
    return *static_cast<DeferredWriteVfs*>(vfs->pAppData);
}

sqlite3_vfs* baseOf(sqlite3_vfs* vfs)
{
    return shimOf(vfs).base();
}

int shimOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    DeferredWriteVfs& shim = shimOf(vfs);
    sqlite3_vfs* base = shim.base();
    // Journals and temporary files are the base VFS's own files, laid
    // where SQLite has room for a file of the shim.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
        return base->xOpen(base, name, file, flags, outFlags);
    auto* header = reinterpret_cast<ShimFile*>(file);
    header->base.pMethods = nullptr;
    header->writer = nullptr;
    sqlite3_file* real = realOf(file);
    real->pMethods = nullptr;
    const int rc = base->xOpen(base, name, real, flags, outFlags);
    if (rc != SQLITE_OK || !real->pMethods) {
        if (real->pMethods)
            real->pMethods->xClose(real);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    header->writer = new (std::nothrow) FileWriter(real, shim.queueBytes(), shim.runBytes());
    if (!header->writer) {
        real->pMethods->xClose(real);
        return SQLITE_NOMEM;
    }
    header->base.pMethods = methodsFor(*real->pMethods);
    return SQLITE_OK;
}

} // namespace

DeferredWriteVfs::DeferredWriteVfs(std::string vfsName, sqlite3_vfs* baseVfs,
                                   std::size_t queueBytes, std::size_t runBytes)
    : name_(std::move(vfsName)), base_(baseVfs), queueBytes_(queueBytes),
      runBytes_(std::min(runBytes, LargestRunBytes))
{
    if (!base_)
        return;
    vfs_.iVersion = std::min(base_->iVersion, 3);
    vfs_.szOsFile = int(HeaderBytes) + base_->szOsFile;
    vfs_.mxPathname = base_->mxPathname;
    vfs_.zName = name_.c_str();
    vfs_.pAppData = this;
    vfs_.xOpen = shimOpen;
    vfs_.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
        return baseOf(vfs)->xDelete(baseOf(vfs), name, syncDir);
    };
    vfs_.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* result) {
        return baseOf(vfs)->xAccess(baseOf(vfs), name, flags, result);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
        return baseOf(vfs)->xFullPathname(baseOf(vfs), name, size, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* vfs, const char* name) {
        return baseOf(vfs)->xDlOpen(baseOf(vfs), name);
    };
    vfs_.xDlError = [](sqlite3_vfs* vfs, int size, char* out) {
        baseOf(vfs)->xDlError(baseOf(vfs), size, out);
    };
    vfs_.xDlSym = [](sqlite3_vfs* vfs, void* library, const char* symbol) {
        return baseOf(vfs)->xDlSym(baseOf(vfs), library, symbol);
    };
    vfs_.xDlClose = [](sqlite3_vfs* vfs, void* library) {
        baseOf(vfs)->xDlClose(baseOf(vfs), library);
    };
    vfs_.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
        return baseOf(vfs)->xRandomness(baseOf(vfs), size, out);
    };
    vfs_.xSleep = [](sqlite3_vfs* vfs, int microseconds) {
        return baseOf(vfs)->xSleep(baseOf(vfs), microseconds);
    };
    vfs_.xCurrentTime = [](sqlite3_vfs* vfs, double* now) {
        return baseOf(vfs)->xCurrentTime(baseOf(vfs), now);
    };
    vfs_.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
        return baseOf(vfs)->xGetLastError(baseOf(vfs), size, out);
    };
    if (vfs_.iVersion >= 2) {
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* now) {
            return baseOf(vfs)->xCurrentTimeInt64(baseOf(vfs), now);
        };
    }
    if (vfs_.iVersion >= 3) {
        vfs_.xSetSystemCall = [](sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
            return baseOf(vfs)->xSetSystemCall(baseOf(vfs), name, call);
        };
        vfs_.xGetSystemCall = [](sqlite3_vfs* vfs, const char* name) {
            return baseOf(vfs)->xGetSystemCall(baseOf(vfs), name);
        };
        vfs_.xNextSystemCall = [](sqlite3_vfs* vfs, const char* name) {
            return baseOf(vfs)->xNextSystemCall(baseOf(vfs), name);
        };
    }
    // What the base VFS lacks, the shim lacks too.
    const auto same = [](auto& mine, auto theirs) {
        if (!theirs)
            mine = nullptr;
    };
    same(vfs_.xDlOpen, base_->xDlOpen);
    same(vfs_.xDlError, base_->xDlError);
    same(vfs_.xDlSym, base_->xDlSym);
    same(vfs_.xDlClose, base_->xDlClose);
    same(vfs_.xGetLastError, base_->xGetLastError);
    if (vfs_.iVersion >= 2)
        same(vfs_.xCurrentTimeInt64, base_->xCurrentTimeInt64);
    if (vfs_.iVersion >= 3) {
        same(vfs_.xSetSystemCall, base_->xSetSystemCall);
        same(vfs_.xGetSystemCall, base_->xGetSystemCall);
        same(vfs_.xNextSystemCall, base_->xNextSystemCall);
    }
    registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
}

DeferredWriteVfs::~DeferredWriteVfs()
{
    if (registered_)
        sqlite3_vfs_unregister(&vfs_);
}

} // namespace dexil
