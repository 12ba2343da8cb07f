#pragma once

#include <cstddef>
#include <sqlite3.h>
#include <string>

namespace dexil {

// A SQLite VFS over another one (the system's own by default) that hands
// the page writes of a main database file to a thread of that file, which
// writes runs of consecutive pages with one call each. The thread that
// runs the statements goes on with them meanwhile.
//
// What SQLite sees is what the file under it would show: before a sync, a
// truncation, a lock change, a size query, any other file control (but the
// size hint) and the close, every write asked for before is done, and a
// read gets the bytes last written, whether they wait or not. A write that
// failed on the writing thread is reported once, by the next write, sync,
// truncation, size query, commit or close of the file, so the commit after
// it fails and its journal rolls it back as with a failure at once; until
// then its bytes read as written. Journals and temporary files are the
// base VFS's own; a file once used in WAL mode is written at once from
// then on.
class DeferredWriteVfs {
public:
    static constexpr std::size_t DefaultQueueBytes = std::size_t(4) << 20;
    // The system's VFS writes less than 128 KB with one call (the largest
    // page is 64 KB); a run stays within that.
    static constexpr std::size_t DefaultRunBytes = std::size_t(64) << 10;
    static constexpr std::size_t LargestRunBytes = std::size_t(64) << 10;

    // Registers the VFS `name` (not as the default) over `base`: writes
    // wait once `queueBytes` are waiting, and a run is written with one
    // call up to `runBytes` (at most LargestRunBytes). registered() says whether SQLite took it.
    DeferredWriteVfs(std::string name, sqlite3_vfs* base,
                     std::size_t queueBytes = DefaultQueueBytes,
                     std::size_t runBytes = DefaultRunBytes);
    // Unregisters it; no file opened through it may still be open.
    ~DeferredWriteVfs();
    DeferredWriteVfs(const DeferredWriteVfs&) = delete;
    DeferredWriteVfs& operator=(const DeferredWriteVfs&) = delete;

    bool registered() const { return registered_; }
    const char* name() const { return name_.c_str(); }

    sqlite3_vfs* base() const { return base_; }
    std::size_t queueBytes() const { return queueBytes_; }
    std::size_t runBytes() const { return runBytes_; }

private:
    std::string name_;
    sqlite3_vfs* base_;
    std::size_t queueBytes_;
    std::size_t runBytes_;
    sqlite3_vfs vfs_{};
    bool registered_ = false;
};

} // namespace dexil
