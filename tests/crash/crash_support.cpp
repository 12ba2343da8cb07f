/*
 * Runs a child program against a real file, kills it partway and gives the tests what they need to
 * judge what is left. runAndKill starts the child with its stdout on a pipe, and an Output object
 * gathers the bytes, first up to one whole line, then for the chosen delay. The kill comes next,
 * then the wait for the exit status, and only then the final drain of the pipe. The remaining
 * functions share no state with this: they pick the delay, inspect or copy a database with its
 * journal, and ask SQLite for its verdict.
 */
#include "crash_support.h"

#include "c_string_list.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dexil::test {

namespace {

using Clock = std::chrono::steady_clock;

// A child that prints nothing for this long is stuck, not slow.
constexpr std::chrono::seconds StartLimit{120};

// The read end of the child's stdout and what came through it.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    ~Output() { ::close(fd_); }
    // The object owns the descriptor, so a copy would close it twice.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Reads until the deadline, or until a whole line has come when
    // `untilLine`; false once the child has closed its end.
    bool readUntil(Clock::time_point deadline, bool untilLine)
    {
        // The buffer is checked before waiting, so a line that has already arrived returns at
        // once. Running out of time still returns true; only end of file gives false.
        while (!eof_ && !(untilLine && bytes_.contains('\n'))) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            // The nanosecond part must stay below one second: 1.5 s left becomes 1 and
            // 500,000,000.
            const timespec wait{time_t(left.count() / 1'000'000'000),
                                long(left.count() % 1'000'000'000)};
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::ppoll(&p, 1, &wait, nullptr);
            // The time left is worked out again from the deadline, so signals don't lengthen the
            // wait.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            readSome();
        }
        return !eof_;
    }

    // Reads what is left once the child is dead.
    void readToEnd()
    {
        // These reads block without a deadline, so the loop ends only once every write end of the
        // pipe is closed.
        while (!eof_)
            readSome();
    }

    QByteArrayList wholeLines() const
    {
        // "10\n20\n3" gives "10", "20" and "3", and the cut-off "3" is dropped. After a final line
        // end the dropped piece is empty.
        QByteArrayList lines = bytes_.split('\n');
        lines.removeLast(); // the text after the last line end, if any, is no whole line
        return lines;
    }

private:
    void readSome()
    {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            return;
        if (n <= 0)
            eof_ = true;
        else
            bytes_.append(buffer, n);
    }

    int fd_;
    QByteArray bytes_;
    bool eof_ = false;
};

QString describe(int status)
{
    if (WIFEXITED(status))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("status %1").arg(status);
}

} // namespace

ChildRun runAndKill(const QStringList& arguments, std::chrono::microseconds delay,
                    const QString& errorFile)
{
    ChildRun run;
    int fds[2];
    // Close-on-exec keeps the original descriptors out of the child; the dup2 below leaves it only
    // the copy on stdout.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    const std::string program = DEXIL_CRASH_CHILD;
    CStringList argv(QStringList{QString::fromStdString(program)} + arguments);
    const std::string errorPath = QFile::encodeName(errorFile).toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Truncating means the error text read later comes from this run alone.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed as well, or the pipe would not reach end of file
    // when the child dies.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    Output output(fds[0]);
    if (spawned != 0) {
        run.failure = QStringLiteral("cannot start %1").arg(QString::fromStdString(program));
        return run;
    }

    // The kill moment counts from the child's first report (its first
    // commit), so that nearly every run dies in the middle of its work
    // rather than while starting.
    if (output.readUntil(Clock::now() + StartLimit, true))
        output.readUntil(Clock::now() + delay, false);
    ::kill(pid, SIGKILL);
    // Until this wait reaps the child its pid stays reserved, so the kill above can't hit another
    // process. A child that had already ended keeps its own exit status.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Lines written just before the kill may still be in the pipe, and they count as reported.
    output.readToEnd();
    run.lines = output.wholeLines();

    QFile errors(errorFile);
    const QString errorText =
        errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.readAll()) : QString();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        run.killed = true;
        // Killed before its first line: it never got going (or hung at the start).
        if (run.lines.isEmpty())
            run.failure = QStringLiteral("no output before the kill; stderr: ") + errorText;
    } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        // An exit with status 0 reaches neither branch, leaving killed false and failure empty.
        run.failure = QStringLiteral("the child ended by itself with %1; stderr: %2")
                          .arg(describe(status), errorText);
    }
    return run;
}

std::uint64_t crashSeed()
{
    const QByteArray given = qgetenv("DEXIL_CRASH_SEED");
    if (!given.isEmpty())
        return given.toULongLong();
    return (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
}

std::chrono::microseconds randomDelay(std::mt19937_64& random, std::chrono::microseconds most)
{
    // Both ends are included: 300 ms gives 0 to 300,000 microseconds.
    std::uniform_int_distribution<std::int64_t> pick(0, most.count());
    return std::chrono::microseconds(pick(random));
}

QString journalOf(const QString& database)
{
    return database + QStringLiteral("-journal");
}

bool hasHotJournal(const QString& database)
{
    // The journal is read as a plain file because opening the database through SQLite could roll
    // it back.
    QFile journal(journalOf(database));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = journal.read(1);
    return !first.isEmpty() && first.at(0) != 0;
}

void copyWithJournal(const QString& database, const QString& copy)
{
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        // QFile::copy doesn't overwrite, and a journal left from an earlier copy must not sit
        // beside the new database.
        QFile::remove(copy + suffix);
        if (QFile::exists(database + suffix) && !QFile::copy(database + suffix, copy + suffix))
            throw std::runtime_error("cannot copy the glossary");
    }
}

QString integrityCheck(const QString& database)
{
    sqlite3* db = nullptr;
    QString result;
    // Without the create flag a missing file is an error instead of a new, empty database that
    // would pass.
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        result = QStringLiteral("cannot open: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        QStringList found;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // An error partway is added to the rows, so the result can't read as a bare "ok".
        if (rc != SQLITE_DONE)
            found << QString::fromUtf8(sqlite3_errmsg(db));
        result = found.join(u'\n');
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

} // namespace dexil::test
