/*
 * Looks up a file's open descriptors once, at construction, and lets a thread start write-back on
 * them after each interval. The list isn't refreshed, so descriptors opened later are not covered.
 * The destructor sets the stop flag under the mutex, wakes the thread and joins it before the
 * members it uses go away.
 */
#include "write_behind.h"

#include <QFile>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace dexil {

std::vector<int> openDescriptorsOf(const QString& path)
{
    std::vector<int> found;
    struct stat wanted {};
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return found;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return found;
    // The listing itself occupies a descriptor, which is left out because it is closed below.
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which hold no number.
        if (end == entry->d_name || *end != '\0' || number == own)
            continue;
        struct stat open {};
        if (::fstat(int(number), &open) == 0 && open.st_dev == wanted.st_dev &&
            open.st_ino == wanted.st_ino)
            found.push_back(int(number));
    }
    ::closedir(listing);
    return found;
}

WriteBehind::WriteBehind(const QString& path, int intervalMs)
    : descriptors_(openDescriptorsOf(path)), intervalMs_(intervalMs)
{
    // Without descriptors no thread starts, hence the joinable() test in the destructor.
    if (!descriptors_.empty())
        thread_ = std::thread([this] { run(); });
}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WriteBehind::run()
{
    std::unique_lock lock(mutex_);
    // A timeout yields false and runs a pass; a set flag ends the loop at once, without waiting
    // out the interval. Offset and length 0 cover the whole file.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(intervalMs_),
                           [this] { return stopping_; })) {
        // Starts the writing and returns: nothing here waits for the disk.
        // A descriptor the system refuses this for only loses the speed.
        for (const int descriptor : descriptors_)
            ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

} // namespace dexil
