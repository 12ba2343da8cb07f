/*
 * Checks that write-behind works through descriptors the process already holds on a file and
 * leaves its record locks alone. The lookup must go by the file itself, whatever name it was
 * opened under. Since fcntl locks belong to a process, the lock test asks a forked child what it
 * sees, before and after a WriteBehind has lived through a series of writes.
 */
#include "platform/write_behind.h"
#include "temp_folder.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::TempFolder;

namespace {

bool has(const std::vector<int>& descriptors, int descriptor)
{
    return std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end();
}

int openFile(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
}

TEST(WriteBehind, FindsTheDescriptorsOpenOnTheFileByAnyNameAndNoOthers)
{
    TempFolder folder;
    const QString path = folder.write("g.mdb", "data");
    // Same content as the first file, so only the file's identity can tell the two apart.
    const QString other = folder.write("other.mdb", "data");
    const QString link = folder.file("link.mdb");
    ASSERT_TRUE(QFile::link(path, link));
    const int first = openFile(path, O_RDWR);
    const int second = openFile(link, O_RDONLY);
    const int unrelated = openFile(other, O_RDONLY);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(unrelated, 0);

    const std::vector<int> found = openDescriptorsOf(path);
    EXPECT_TRUE(has(found, first));
    EXPECT_TRUE(has(found, second));
    EXPECT_FALSE(has(found, unrelated));
    EXPECT_TRUE(openDescriptorsOf(folder.file("missing.mdb")).empty());
    ::close(first);
    ::close(second);
    ::close(unrelated);
}

// Whether another process finds the file write-locked.
bool lockedForOthers(const QString& path)
{
    // F_GETLK does not report the caller's own locks, and a child does not inherit them, so the
    // question has to come from a child.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = openFile(path, O_RDWR);
        struct flock probe {};
        // Start and length stay zero, which covers the whole file. F_GETLK sets the type to
        // F_UNLCK when nothing stands in the way, otherwise it describes the conflicting lock.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(locked ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Closing any descriptor of a file drops the process's locks on it, so a
// write-behind that opened and closed one of its own would take SQLite's
// locks away under it.
TEST(WriteBehind, LeavesTheLocksOnTheFileInPlace)
{
    TempFolder folder;
    const QString path = folder.write("g.mdb", QByteArray(1 << 20, 'x'));
    const int fd = openFile(path, O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    ASSERT_TRUE(lockedForOthers(path));
    {
        const WriteBehind writeBehind(path, 1);
        EXPECT_EQ(writeBehind.descriptors(), std::vector<int>{fd});
        const QByteArray more(1 << 20, 'y');
        // Twenty writes of 1 MiB, each followed by a 2 ms pause, keep the object alive for at
        // least 40 ms while the file grows from 1 to 20 MiB.
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(::pwrite(fd, more.constData(), size_t(more.size()), off_t(i) << 20),
                      more.size());
            ::usleep(2000);
        }
    }
    // Asked after the object is destroyed, so a descriptor closed at its end would show too.
    EXPECT_TRUE(lockedForOthers(path));
    ::close(fd);
}

} // namespace
