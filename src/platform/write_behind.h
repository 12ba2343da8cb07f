#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace dexil {

// While it lives, has the system start writing to disk, every few
// milliseconds, what this process wrote to a file and what is not on the
// disk yet, on a thread of its own. A long run of commits then finds most
// of each batch on the disk already when it syncs, instead of waiting for
// all of it. Nothing is made any less safe: the commits sync as before;
// this only starts earlier a writing the system may start at any time.
//
// It uses the descriptors the process already has open on the file (the
// glossary's own), and never opens or closes one: closing a descriptor of
// a file drops every lock the process holds on it, SQLite's among them.
// Where the system cannot do it, it does nothing, which costs only speed.
class WriteBehind {
public:
    static constexpr int DefaultIntervalMs = 20;

    explicit WriteBehind(const QString& path, int intervalMs = DefaultIntervalMs);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The descriptors open on the file when it started.
    const std::vector<int>& descriptors() const { return descriptors_; }

private:
    void run();

    std::vector<int> descriptors_;
    int intervalMs_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

// The descriptors this process has open on the file at `path` (the same
// file, by device and inode, whatever name they were opened by).
std::vector<int> openDescriptorsOf(const QString& path);

} // namespace dexil
