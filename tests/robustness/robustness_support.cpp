/*
 * Sets up files, folders and databases that a program can fail on, runs dexil-cli and captures how
 * each run ended. The case tables pair a maker function with the text expected in the refusal. A
 * BadDatabase maker only creates the file; a BadCondition built on the returned path then adds the
 * permission bits or the lock. Such conditions are undone by destructors, so the object must
 * outlive the run it is meant to affect. FileSnapshot values taken before and after a run can be
 * compared to show a change. The runners return a CliRun whose exit code stays -1 unless the
 * program exited normally.
 */
#include "robustness_support.h"

#include "c_string_list.h"
#include "glossary_fixture.h"
#include "platform/dexil_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dexil::test {

namespace {

// A relative path is resolved against the current folder. Links are not followed, so for a link
// this is the folder that holds the link, not the one it leads to.
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// A real glossary of some size, so that half of it is a truncated database.
QString wholeGlossary(const QString& path)
{
    std::vector<QString> terms;
    for (int i = 0; i < 2000; ++i)
        terms.push_back(QStringLiteral("term number %1 with some length to it").arg(i));
    makeGlossary(path, terms);
    return path;
}

// The same seed gives the same bytes on every run, so a failure can be repeated. bounded(256)
// excludes its limit, which gives the byte values 0 to 255.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// Replaces whatever the file held, which lets the DamagedPages case write back over the glossary
// it has just read. A refused open or a short write throws, so a case does not go on with half a
// file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return file.readAll();
}

} // namespace

// Fills the snapshot in stages and returns early when a stage does not apply, leaving the later
// fields at their defaults. The folder is listed first, so even a missing file yields a listing
// that can be compared.
FileSnapshot FileSnapshot::of(const QString& path)
{
    FileSnapshot snapshot;
    // Hidden and System bring in dot files, FIFOs, sockets, devices and broken links, which a
    // plain listing leaves out. Sorting by name keeps the order in which the folder stores its
    // entries from making two snapshots differ.
    snapshot.folderEntries =
        QDir(folderOf(path))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    // stat follows links: a link to a FIFO is recorded with the FIFO's type and inode, and a link
    // that leads nowhere counts as no file. The link's own name still shows in folderEntries.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return snapshot;
    snapshot.exists = true;
    snapshot.type = status.st_mode & S_IFMT;
    snapshot.inode = status.st_ino;
    // st_rdev is the device a node stands for, not the disk the node lies on, which would be
    // st_dev.
    snapshot.device = status.st_rdev;
    snapshot.size = status.st_size;
    // Widened before the multiplication so that the product is computed in 64 bits. A time of 2 s
    // and 5 ns becomes 2000000005.
    snapshot.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    // Other kinds of file keep the size and time that stat gave but have an empty hash, as they
    // must not be opened here.
    if (!S_ISREG(status.st_mode))
        return snapshot;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        snapshot.sha256 = hash.result().toHex();
    }
    return snapshot;
}

// GoogleTest finds this overload by the argument's namespace and uses it when a comparison fails.
// The type is printed in octal, so a FIFO shows as 10000; std::dec then restores the stream for
// the numbers that follow. Sixteen hex digits of the hash are enough to tell two files apart by
// eye.
void PrintTo(const FileSnapshot& snapshot, std::ostream* out)
{
    if (!snapshot.exists)
        *out << "(no file)";
    else if (!S_ISREG(snapshot.type))
        *out << "type " << std::oct << snapshot.type << std::dec << ", inode " << snapshot.inode
             << ", device " << snapshot.device;
    else
        *out << "inode " << snapshot.inode << ", " << snapshot.size << " bytes, sha256 "
             << snapshot.sha256.left(16).toStdString() << "..., modified at " << snapshot.modifiedNs
             << " ns";
    *out << "; folder: " << snapshot.folderEntries.join(QStringLiteral(", ")).toStdString();
}

// The effective user is asked for, since that is the one file permission checks go by.
bool runningAsRoot()
{
    return geteuid() == 0;
}

// isFolder_ is worked out from path_, so path_ must stay declared before it. A file ends up with
// mode 0444 and a folder with 0555: without the execute bits the files inside could not be reached
// at all, and a test would see a different error from the one for a refused write.
ReadOnly::ReadOnly(QString path) : path_(std::move(path)), isFolder_(QFileInfo(path_).isDir())
{
    const auto readable = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const auto enterable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!QFile::setPermissions(path_, isFolder_ ? readable | enterable : readable))
        throw std::runtime_error("cannot make the test file read-only");
}

ReadOnly::~ReadOnly()
{
    // Writable again, so that the scratch folder can be removed.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    // Gives a file mode 0600 and a folder 0700, whatever it had before; the earlier bits are not
    // remembered.
    QFile::setPermissions(path_, isFolder_ ? owner | QFile::ExeOwner | QFile::ExeUser : owner);
}

// Leaves a reason in skipReason_ instead of throwing when the machine or user does not suit the
// kind. Callers must check it before fail(): without the mount, fail() would fill the real disk
// under the folder.
FailingFolder::FailingFolder(Kind kind, QString path) : kind_(kind), path_(std::move(path))
{
    if (kind_ == Kind::ReadOnly) {
        if (runningAsRoot())
            skipReason_ = QStringLiteral("root may write any file, so permissions cannot make a "
                                         "folder read-only");
        return;
    }
    if (!runningAsRoot()) {
        skipReason_ = QStringLiteral("only root may mount the small tmpfs of a full disk");
        return;
    }
    // The folder must already exist to be mounted on, and the mount hides what it held, so a test
    // puts its old files in after this constructor. The 64 KiB hold at most sixteen of the
    // 4096-byte blocks that fail() writes.
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0755") != 0) {
        skipReason_ = QStringLiteral("a tmpfs cannot be mounted here: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

FailingFolder::~FailingFolder()
{
    // Only one of these steps has work to do: readOnly_ is set for the ReadOnly kind and mounted_
    // for the FullDisk kind. Unmounting also discards the filler and the test's files.
    readOnly_.reset();
    // Detached, as the test's current folder may still be inside it.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

// Call it after the old files are in place. For a full disk the filler stays in the folder, so a
// snapshot of the folder's names has to be taken after this call to match a later one.
void FailingFolder::fail()
{
    if (kind_ == Kind::ReadOnly) {
        readOnly_.emplace(path_);
        return;
    }
    // Whole blocks until the disk refuses one, then single bytes for what is left.
    QFile filler(path_ + QStringLiteral("/filler"));
    // Unbuffered, so that each write goes straight to the disk and its result tells whether there
    // was room. With a buffer, a write could seem to succeed and fail only at a later flush.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("cannot create the filler of the full disk");
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
}

// The missing first letter is deliberate in effect: a substring search then matches both
// "Permission denied" and "permission denied".
QString FailingFolder::reasonText() const
{
    return kind_ == Kind::FullDisk ? QStringLiteral("No space left on device")
                                   : QStringLiteral("ermission denied");
}

OtherProgram::OtherProgram(const QString& path, const char* begin)
{
    // Without SQLITE_OPEN_CREATE a wrong path is refused here instead of leaving a new, empty
    // database behind.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("the other program cannot open the glossary");
    exec(begin);
    // Set only once the BEGIN has succeeded, so that it stands for a transaction that can be
    // rolled back.
    open_ = true;
    // The first read takes the read lock a plain BEGIN only announces.
    exec("SELECT count(*) FROM sqlite_master");
}

// The open transaction is rolled back before the connection is closed, which releases its locks
// and drops uncommitted changes. After commit() there is nothing to roll back.
OtherProgram::~OtherProgram()
{
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void OtherProgram::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before sqlite3_free and the
        // exception carries the copy. SQLite may also leave it null.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        throw std::runtime_error("the other program's SQL failed: " + message);
    }
}

void OtherProgram::commit()
{
    exec("COMMIT");
    // Reached only when COMMIT succeeded. If a reader's lock makes SQLite refuse it, exec()
    // throws, open_ stays true and the destructor still rolls back.
    open_ = false;
}

// Uses two loops: the first starts every process without waiting, so that they overlap, and the
// second collects them. Results come back in the order of `commands`, whichever process ends
// first.
std::vector<CliRun> runCliTogether(const std::vector<QStringList>& commands, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so message texts do not depend on the tester's
    // own language settings.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : commands) {
        // Held by pointer because a QProcess can be neither copied nor moved, which a vector of
        // values would need when it grows.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), arguments);
        processes.push_back(std::move(process));
    }
    std::vector<CliRun> runs;
    for (auto& process : processes) {
        // exitCode stays -1 when the program did not start, crashed or ran out of time. The limit
        // counts from this process's turn in the loop, not from its start.
        CliRun run;
        // Generous: a run may wait out the store's busy timeout first.
        if (process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit)
            run.exitCode = process->exitCode();
        run.out = QString::fromUtf8(process->readAllStandardOutput());
        run.err = QString::fromUtf8(process->readAllStandardError());
        runs.push_back(run);
    }
    return runs;
}

// One command gives exactly one result, so front() is valid.
CliRun runCliProgram(const QStringList& arguments, const QString& folder)
{
    return runCliTogether({arguments}, folder).front();
}

namespace {

// Must be called straight after the failed call, before another library call can overwrite errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The memory a running process holds now, in KiB; 0 when it cannot be read.
qint64 residentKiB(pid_t pid)
{
    // The line has the form "VmRSS:   1234 kB"; cutting the label, trimming and taking the first
    // word gives 1234. A process that has ended but has not been waited for has no such line and
    // gives 0, which passes as under any limit of 0 or more.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

} // namespace

// Starts the program with posix_spawn and polls it, checking memory and time at each turn. Output
// goes to files instead of pipes, so the child cannot block on a full pipe that nobody reads
// during the polling.
CliRun runCliWatched(const QStringList& arguments, const QString& folder, int timeoutMs,
                     qint64 maxKiB)
{
    CliRun run;
    TempFolder outputs;
    const std::string outPath = QFile::encodeName(outputs.file("out")).toStdString();
    const std::string errPath = QFile::encodeName(outputs.file("err")).toStdString();
    const std::string folderPath = QFile::encodeName(folder).toStdString();
    const std::string program = DEXIL_PROGRAM_DIR "/dexil-cli";

    // The first argument is the program's own path, as programs expect; the caller's arguments
    // follow it.
    CStringList argv(QStringList{QString::fromStdString(program)} + arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    CStringList envp(environment.toStringList());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added: both outputs are opened
    // first, and only then does it move to `folder`.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folderPath.c_str());
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and need not set errno, so strerror gets
    // `spawned` and systemError() is not used.
    if (spawned != 0) {
        run.err = QStringLiteral("dexil-cli could not be started: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return run;
    }

    QElapsedTimer clock;
    clock.start();
    int status = 0;
    struct rusage usage {};
    // One turn takes about 5 ms, so memory can pass the limit briefly before it is noticed. A run
    // that ends between two turns is picked up by the next wait4.
    for (;;) {
        // With WNOHANG the result is 0 while the program still runs, its pid once it has ended,
        // and negative on an error. An interrupted call is no error and simply leads to another
        // turn.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("cannot wait for dexil-cli: " + systemError().toStdString());
        // Memory is tested first and time only otherwise, so at most one of the two flags is set.
        if (residentKiB(pid) > maxKiB)
            run.tooMuchMemory = true;
        else if (clock.elapsed() > timeoutMs)
            run.timedOut = true;
        if (run.tooMuchMemory || run.timedOut) {
            ::kill(pid, SIGKILL);
            // A killed process must still be waited for: that removes it from the process table
            // and fills `usage`, which the peak below is read from.
            while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            break;
        }
        ::usleep(5000);
    }
    // A program may exit by itself just before the kill arrives. The flags win then, and exitCode
    // stays -1.
    if (WIFEXITED(status) && !run.timedOut && !run.tooMuchMemory)
        run.exitCode = WEXITSTATUS(status);
    // Linux gives ru_maxrss in KiB. Being the kernel's own peak, it includes bursts between two
    // polls, so it can exceed `maxKiB` even when no flag is set.
    run.peakKiB = usage.ru_maxrss;
    run.out = QString::fromUtf8(TempFolder::read(outputs.file("out")));
    run.err = QString::fromUtf8(TempFolder::read(outputs.file("err")));
    return run;
}

// Works like runCliWatched but waits without a time or memory limit, and sends only standard error
// to a file. The caller keeps ownership of `outFd`, which is not closed here.
CliRun runCliWithOutput(const QStringList& arguments, const QString& folder, int outFd)
{
    CliRun run;
    TempFolder outputs;
    const std::string errPath = QFile::encodeName(outputs.file("err")).toStdString();
    const std::string folderPath = QFile::encodeName(folder).toStdString();
    const std::string program = DEXIL_PROGRAM_DIR "/dexil-cli";
    CStringList argv(QStringList{QString::fromStdString(program)} + arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    CStringList envp(environment.toStringList());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on standard output stays open in the new program even if `outFd` itself is
    // marked close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folderPath.c_str());
    // An ignored signal stays ignored in the child.
    struct sigaction ignore {};
    // The signal setting belongs to the whole test process, so the old one is kept and put back
    // right after the spawn. By then the child has taken over the ignored state.
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::sigaction(SIGPIPE, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = QStringLiteral("dexil-cli could not be started: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return run;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for dexil-cli: " + systemError().toStdString());
    }
    // A program ended by a signal has no exit code and leaves -1.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.err = QString::fromUtf8(TempFolder::read(outputs.file("err")));
    return run;
}

void PrintTo(const SpecialFile& special, std::ostream* out)
{
    *out << special.name;
}

namespace {

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? QString() : systemError();
}

// The zero device's node: reads give zero bytes without end, writes vanish.
QString makeDevice(const QString& path)
{
    // Making a device node needs a privilege that ordinary users lack, so the failure is returned
    // as a reason to skip the case.
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0)
        return QString();
    return QStringLiteral("a device node cannot be made here: %1").arg(systemError());
}

QString makeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name needs a closing zero byte, hence >= and not >. Where sun_path has 108 bytes, a name
    // of 107 fits and one of 108 is turned down. The zeroed address supplies that closing byte.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return QStringLiteral("the folder's name is too long for a socket");
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return systemError();
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Taken before close(), which could overwrite errno.
    const QString reason = bound == 0 ? QString() : systemError();
    // The socket's name stays in the folder after it is closed.
    ::close(fd);
    return reason;
}

QString makeFolder(const QString& path)
{
    return QDir().mkdir(path) ? QString() : QStringLiteral("cannot make the folder");
}

// The target is stored as written, and a relative one is looked up from the link's own folder. For
// "/t/out" the callers pass a bare name such as "out-gone", which leads to "/t/out-gone".
QString makeLink(const QString& target, const QString& path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
                   0
               ? QString()
               : systemError();
}

} // namespace

// The table is built on the first call and shared afterwards. The makers are plain function
// pointers, so a lambda here cannot capture anything. For a link, the expected reason describes
// what it leads to.
const std::vector<SpecialFile>& specialFiles()
{
    static const std::vector<SpecialFile> cases = {
        {"Fifo", makeFifo, "it is a named pipe (FIFO), not a regular file"},
        {"Device", makeDevice, "it is a device, not a regular file"},
        {"Socket", makeSocket, "it is a socket, not a regular file"},
        {"Folder", makeFolder, "it is a folder"},
        // Beside it, so that a file created where it leads shows in the folder.
        {"LinkLeadingNowhere",
         [](const QString& path) { return makeLink(nameOf(path) + "-gone", path); },
         "it is a symbolic link that leads to no file"},
        {"LinkToAFifo",
         [](const QString& path) {
             // The FIFO comes first; if it cannot be made, its reason is returned and no link is
             // left that leads nowhere.
             const QString made = makeFifo(path + "-fifo");
             return made.isEmpty() ? makeLink(nameOf(path) + "-fifo", path) : made;
         },
         "it is a named pipe (FIFO), not a regular file"},
    };
    return cases;
}

const std::vector<SpecialFile>& databaseFiles()
{
    static const std::vector<SpecialFile> cases = {
        {"Glossary",
         [](const QString& path) {
             makeGlossary(path, std::vector<QString>{"kept"});
             return QString();
         },
         "it is a SQLite database"},
        {"Template",
         [](const QString& path) {
             // QFile::copy does not overwrite, so `path` must not exist yet.
             return QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), path)
                        ? QString()
                        : QStringLiteral("cannot copy the template");
         },
         "it is a SQLite database"},
        {"LinkToAGlossary",
         [](const QString& path) {
             // The real glossary lies beside the link, so a test can tell whether the link or the
             // file behind it was replaced.
             makeGlossary(path + "-real", std::vector<QString>{"kept"});
             return makeLink(nameOf(path) + "-real", path);
         },
         "it is a SQLite database"},
    };
    return cases;
}

// The thread starts inside the initializer list and uses the mutex, the condition variable and
// both flags at once. thread_ must therefore stay the last member, so that the others are built
// before it runs.
FifoWatch::FifoWatch(QString path, int patienceMs)
    : path_(std::move(path)), thread_([this, patienceMs] {
          std::unique_lock lock(mutex_);
          // Ends the thread without touching the FIFO when the watch is destroyed within its
          // patience. With 5000 ms the first attempt comes after 5 s, and later ones follow about
          // every 20 ms.
          if (stop_.wait_for(lock, std::chrono::milliseconds(patienceMs),
                             [this] { return stopping_; }))
              return;
          const QByteArray name = QFile::encodeName(path_);
          do {
              // Succeeds only while a reader waits; its close then ends the read.
              const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  // Atomic because released() reads it without taking the mutex.
                  released_ = true;
                  ::close(fd);
              }
          } while (
              !stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; }));
      })
{
}

FifoWatch::~FifoWatch()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its wait. The lock must be gone before join(), as the thread needs the mutex
        // again to leave its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void PrintTo(const BadDatabase& bad, std::ostream* out)
{
    *out << bad.name;
}

// GoogleTest accepts only letters, digits and underscores in such names and needs them unique, so
// a new case's name must keep to that.
std::string caseName(const ::testing::TestParamInfo<BadDatabase>& info)
{
    return info.param.name;
}

namespace {

// The first 20 bytes of an Access database: a version word, then its
// engine's name padded with a zero byte.
QByteArray accessHeader(const char* engine)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. With the 15 letters of "Standard Jet DB" the header reaches 19 bytes, and resize adds
    // one zero to make 20.
    QByteArray header("\x00\x01\x00\x00", 4);
    header += QByteArray(engine);
    header.resize(20, '\0');
    return header;
}

} // namespace

// Each case should be wrong in just one way, so that the expected text shows which check answered.
// The last three make sound glossaries that become unusable only through their Condition.
const std::vector<BadDatabase>& badDatabases()
{
    using Condition = BadDatabase::Condition;
    static const std::vector<BadDatabase> cases = {
        {"Missing", [](const QString& f) { return f + "/absent.mdb"; }, ErrorNumber::FileNotFound,
         "does not exist"},
        {"Empty",
         [](const QString& f) {
             writeFile(f + "/empty.mdb", {});
             return f + "/empty.mdb";
         },
         ErrorNumber::NotAGlossary, "is empty"},
        {"RandomBytes",
         [](const QString& f) {
             writeFile(f + "/random.mdb", randomBytes(8192, 42));
             return f + "/random.mdb";
         },
         ErrorNumber::NotAGlossary, "is not a glossary database"},
        // An Access database of the old program: its header names its
        // engine, and Dexil says it reads only its own SQLite files.
        {"AccessJetDatabase",
         [](const QString& f) {
             writeFile(f + "/access.mdb",
                       accessHeader("Standard Jet DB") + randomBytes(4096 - 20, 11));
             return f + "/access.mdb";
         },
         ErrorNumber::NotAGlossary,
         "is a Microsoft Access (Jet) database. Dexil keeps glossaries in SQLite files and "
         "cannot open an Access database yet."},
        {"AccessAceDatabase",
         [](const QString& f) {
             writeFile(f + "/ace.accdb.mdb",
                       accessHeader("Standard ACE DB") + randomBytes(4096 - 20, 12));
             return f + "/ace.accdb.mdb";
         },
         ErrorNumber::NotAGlossary, "cannot open an Access database yet"},
        {"TruncatedCopy",
         [](const QString& f) {
             // A whole glossary is built, read and removed, so only the cut copy remains. The
             // first half keeps the SQLite header, so the file is still recognized as a database
             // but is shorter than its header says.
             const QByteArray whole = readFile(wholeGlossary(f + "/whole.tmp"));
             QFile::remove(f + "/whole.tmp");
             writeFile(f + "/cut.mdb", whole.left(whole.size() / 2));
             return f + "/cut.mdb";
         },
         ErrorNumber::NotAGlossary, "truncated"},
        {"DamagedPages",
         [](const QString& f) {
             // The header and schema page are whole; the table's pages are noise.
             QByteArray bytes = readFile(wholeGlossary(f + "/damaged.mdb"));
             const qsizetype page = 4096;
             // The noise is as long as what it replaces. The file keeps its size, so it is
             // reported as damaged and not as truncated.
             bytes.replace(page, bytes.size() - page, randomBytes(bytes.size() - page, 7));
             writeFile(f + "/damaged.mdb", bytes);
             return f + "/damaged.mdb";
         },
         ErrorNumber::NotAGlossary, "damaged"},
        {"NoGlossaryTable",
         [](const QString& f) {
             execSql(f + "/other.mdb", "CREATE TABLE Customers (Name TEXT)");
             return f + "/other.mdb";
         },
         ErrorNumber::NotAGlossary, "no glossary table (TPNote)"},
        {"MissingColumns",
         [](const QString& f) {
             // Two of the needed columns are present and the other seven are what the message has
             // to list. The surplus Extra column must not appear in it.
             execSql(f + "/partial.mdb",
                     "CREATE TABLE TPNote (ShortDesc TEXT, Note830 TEXT, Extra TEXT)");
             return f + "/partial.mdb";
         },
         ErrorNumber::NotAGlossary,
         "lacks the column(s) Log, category, subcategory, PubFlag, NewFlag, EntryDate, "
         "ExpireDate"},
        {"WithoutRowNumbers",
         [](const QString& f) {
             // All nine columns are there, so the lack of row numbers is the only fault left to
             // report.
             execSql(f + "/norowid.mdb",
                     "CREATE TABLE TPNote (ShortDesc TEXT PRIMARY KEY, Note830, Log, category, "
                     "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate) WITHOUT ROWID");
             return f + "/norowid.mdb";
         },
         ErrorNumber::NotAGlossary, "WITHOUT ROWID"},
        {"ColumnsHidingEveryRowNumber",
         [](const QString& f) {
             // SQLite offers a row's number under the names rowid, _rowid_ and oid, and a real
             // column of the same name takes precedence. With all three taken, no name for the row
             // number is left.
             execSql(f + "/hidden.mdb",
                     "CREATE TABLE TPNote (rowid, _rowid_, oid, ShortDesc, Note830, Log, category, "
                     "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate);"
                     "INSERT INTO TPNote (rowid, _rowid_, oid, ShortDesc) VALUES (1, 1, 1, 'a')");
             return f + "/hidden.mdb";
         },
         ErrorNumber::NotAGlossary, "hide its row numbers"},
        {"ReadOnlyFile",
         [](const QString& f) {
             makeGlossary(f + "/kept.mdb", std::vector<QString>{"kept"});
             return f + "/kept.mdb";
         },
         ErrorNumber::ReadOnly, "is read-only", Condition::ReadOnlyFile},
        {"ReadOnlyFolder",
         [](const QString& f) {
             // The glossary gets a folder of its own, so the permission bits fall on "shelf" and
             // the scratch folder around it stays writable.
             QDir(f).mkdir(QStringLiteral("shelf"));
             makeGlossary(f + "/shelf/kept.mdb", std::vector<QString>{"kept"});
             return f + "/shelf/kept.mdb";
         },
         ErrorNumber::ReadOnly, "The folder of", Condition::ReadOnlyFolder},
        {"LockedByAnotherProgram",
         [](const QString& f) {
             makeGlossary(f + "/busy.mdb", std::vector<QString>{"busy"});
             return f + "/busy.mdb";
         },
         ErrorNumber::Locked, "locked by another program", Condition::Locked},
    };
    return cases;
}

// The file must already exist, since its permission bits are changed or it is opened for the lock.
// At most one of the two members is filled, and None fills neither.
BadCondition::BadCondition(const BadDatabase& bad, const QString& path)
{
    switch (bad.condition) {
    case BadDatabase::Condition::None:
        break;
    case BadDatabase::Condition::ReadOnlyFile:
        readOnly_.emplace(path);
        break;
    case BadDatabase::Condition::ReadOnlyFolder:
        // For "/t/shelf/kept.mdb" this makes "/t/shelf" read-only and leaves the file's own bits
        // alone.
        readOnly_.emplace(folderOf(path));
        break;
    case BadDatabase::Condition::Locked:
        // An exclusive lock keeps readers out as well as writers.
        other_.emplace(path, "BEGIN EXCLUSIVE");
        break;
    }
}

// The members do the undoing: the permission bits are made writable again, or the other program's
// transaction is rolled back.
BadCondition::~BadCondition() = default;

void makeOddGlossary(const QString& path)
{
    // SQLite column types only suggest a conversion, so mismatched values are stored anyway. In
    // the last record 'plain' stays text in an INTEGER column and 'not a date' stays text as well,
    // while the 0 for PubFlag becomes the text '0' because that column is TEXT. Code reading even
    // the ordinary record must therefore not rely on the declared types.
    execSql(path, "CREATE TABLE TPNote (ShortDesc INTEGER, Note830 BLOB, Log REAL, "
                  "category INTEGER, subcategory BLOB, PubFlag TEXT, NewFlag BLOB, "
                  "EntryDate INTEGER, ExpireDate REAL);"
                  // A number for a term, a text with a NUL in it as bytes, a
                  // number for notes and category, bytes that are no UTF-8,
                  // flags that are no yes or no, dates that are numbers.
                  "INSERT INTO TPNote VALUES (42, x'61626300646566', 3.5, 7, x'c328', "
                  "'maybe', x'01', 20260101, 1.5);"
                  "INSERT INTO TPNote VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                  "NULL);"
                  "INSERT INTO TPNote VALUES ('plain', 'An ordinary definition.', 'notes', "
                  "'Fruit', 'Red', 0, 1, 'not a date', '2099-01-01');");
}

} // namespace dexil::test
