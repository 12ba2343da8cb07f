#pragma once

#include "qt_printers.h"
#include "temp_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace dexil::test {

// What a file and its folder look like: the file's bytes (by hash), size and
// modification time to the nanosecond, and every name in its folder (so a
// journal or temporary file left beside it shows). Two snapshots compare
// equal when nothing was changed, created or left behind.
struct FileSnapshot {
    bool exists = false;
    // What the name stands for (a FIFO must stay a FIFO, a device the same
    // device), and which file it is (a file replaced by another of the same
    // bytes is another file).
    unsigned type = 0;
    quint64 inode = 0;
    quint64 device = 0;
    // Regular files only: reading a FIFO would wait for a writer.
    QByteArray sha256;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    QStringList folderEntries;

    static FileSnapshot of(const QString& path);
    bool operator==(const FileSnapshot&) const = default;
};
void PrintTo(const FileSnapshot& snapshot, std::ostream* out);

// Permission bits do not stop root, so read-only cases skip themselves there.
bool runningAsRoot();

// A file or folder made read-only for the life of this object.
class ReadOnly {
public:
    explicit ReadOnly(QString path);
    ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

private:
    QString path_;
    bool isFolder_;
};

// A folder that cannot take an output: a small tmpfs mounted on it and
// filled to the last block, or its permission bits. Made in two steps, so
// that the old files can be put in first: the constructor prepares the
// folder (mounts the tmpfs), fail() makes it refuse writes. The end undoes
// both.
class FailingFolder {
public:
    enum class Kind { FullDisk, ReadOnly };

    FailingFolder(Kind kind, QString path);
    ~FailingFolder();
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    // Why this kind of folder cannot be made here; "" when it can. A full
    // disk needs root (to mount), a read-only folder needs a user the
    // permission bits hold for.
    const QString& skipReason() const { return skipReason_; }
    void fail();
    // What a message about the failed write names as its reason.
    QString reasonText() const;

private:
    Kind kind_;
    QString path_;
    QString skipReason_;
    bool mounted_ = false;
    std::optional<ReadOnly> readOnly_;
};

// Another program's connection to a glossary, holding a transaction opened
// by `begin` ("BEGIN", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE") until commit()
// or its end, which rolls back. With "BEGIN" it reads once, so it holds a
// read lock.
class OtherProgram {
public:
    OtherProgram(const QString& path, const char* begin);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Runs SQL inside the transaction; throws when SQLite refuses it.
    void exec(const char* sql);
    void commit();

private:
    sqlite3* db_ = nullptr;
    bool open_ = false;
};

// One run of the dexil-cli program.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    // Only from runCliWatched: the run was stopped for taking too long or
    // too much memory, and how much memory it took at its peak.
    bool timedOut = false;
    bool tooMuchMemory = false;
    qint64 peakKiB = 0;
};

// Starts every command line at once in `folder` (the C locale, no settings
// file unless the folder holds one) and waits for all of them.
std::vector<CliRun> runCliTogether(const std::vector<QStringList>& commands, const QString& folder);
CliRun runCliProgram(const QStringList& arguments, const QString& folder);

// One run of dexil-cli as runCliProgram makes it, stopped with SIGKILL when it
// runs longer than `timeoutMs` or holds more than `maxKiB` of memory: a
// program that waits on a FIFO or reads a device without end fails the test
// instead of hanging it or filling the machine's memory.
CliRun runCliWatched(const QStringList& arguments, const QString& folder, int timeoutMs = 30000,
                     qint64 maxKiB = 1024 * 1024);

// One run of dexil-cli (in `folder`, the C locale) whose standard output is
// the open descriptor `outFd`, as a shell's `>` or `|` hands it over: a file
// on a full disk, or the write end of a pipe whose reader has gone. SIGPIPE
// is ignored in it, as `trap '' PIPE` leaves it, so that a write to such a
// pipe fails with EPIPE instead of ending the program. `out` stays empty.
CliRun runCliWithOutput(const QStringList& arguments, const QString& folder, int outFd);

// A name that stands for something other than a plain file, made by a test
// in its own folder: what an output must not replace and an input must not
// be read from.
struct SpecialFile {
    const char* name; // the case's name, a word of the test names
    // Makes it at `path`; "" when made, else why it cannot be made here (the
    // case then skips itself).
    QString (*make)(const QString& path);
    const char* reasonPart; // what the refusal says it is
};
void PrintTo(const SpecialFile& special, std::ostream* out);

// A FIFO, a device node (the zero device, made with mknod), a socket, a
// folder, a link that leads nowhere and a link to a FIFO.
const std::vector<SpecialFile>& specialFiles();
// SQLite databases that a page or a print file never replaces: another
// glossary, the template, a link to a glossary.
const std::vector<SpecialFile>& databaseFiles();

// Frees this process when it waits on a FIFO: once `patienceMs` have passed
// it opens the FIFO for writing and closes it, again and again until it
// ends, so that an open or a read that waits for a writer returns. Whether
// it had to says that something waited.
class FifoWatch {
public:
    FifoWatch(QString path, int patienceMs = 5000);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool released() const { return released_; }

private:
    QString path_;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

// A glossary that is not one, or cannot be used, and what Dexil says of it.
struct BadDatabase {
    enum class Condition {
        None,
        ReadOnlyFile,   // the file's permission bits forbid writing
        ReadOnlyFolder, // its folder's permission bits forbid writing
        Locked,         // another program holds a write transaction on it
    };

    const char* name; // the case's name, a word of the test names
    // Makes the file in `folder` and returns its path.
    std::function<QString(const QString& folder)> make;
    int number;           // the DexilError number reported
    const char* textPart; // what the message says is wrong
    Condition condition = Condition::None;

    bool readOnly() const
    {
        return condition == Condition::ReadOnlyFile || condition == Condition::ReadOnlyFolder;
    }
};
void PrintTo(const BadDatabase& bad, std::ostream* out);
// The case's name, for the names of parameterized tests.
std::string caseName(const ::testing::TestParamInfo<BadDatabase>& info);

// Every bad glossary the main window and dexil-cli are given.
const std::vector<BadDatabase>& badDatabases();

// The condition of a bad glossary, set up while it lives: the permission
// bits of a read-only case, another program's lock on a locked one.
class BadCondition {
public:
    BadCondition(const BadDatabase& bad, const QString& path);
    ~BadCondition();
    BadCondition(const BadCondition&) = delete;
    BadCondition& operator=(const BadCondition&) = delete;

private:
    std::optional<ReadOnly> readOnly_;
    std::optional<OtherProgram> other_;
};

// A glossary whose TPNote has the program's columns declared with other
// types, holding in turn: a record with a value of a wrong kind in every
// field, a record with NULL in every field, and one ordinary record ("x").
void makeOddGlossary(const QString& path);

} // namespace dexil::test
