/*
 * Moves bytes between files and open descriptors, unchanged and in blocks of up to 64 KiB. Both
 * directions return nothing on success and otherwise a reason as text: Qt's for the file side, the
 * system's for the descriptor side. Neither closes the descriptor, which stays the caller's.
 */
#include "standard_streams.h"

#include <QFile>
#include <cerrno>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace dexil {

namespace {

constexpr std::size_t BlockSize = 64 * 1024;

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Writes all of `size` bytes, going on after a partial write or a signal.
std::optional<QString> writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // One call may take fewer bytes than asked: if a pipe takes 4096 of 65536, data moves on
        // by 4096 and the next call offers the remaining 61440.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        data += written;
        size -= std::size_t(written);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> copyFileToDescriptor(const QString& path, int fd)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    std::vector<char> block(BlockSize);
    for (;;) {
        const qint64 read = file.read(block.data(), qint64(block.size()));
        if (read < 0)
            return file.errorString();
        if (read == 0)
            break;
        if (std::optional<QString> error = writeAll(fd, block.data(), std::size_t(read)))
            return error;
    }
    // A regular file (stdout redirected to one) may still refuse at the end.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return systemReason(errno);
    return std::nullopt;
}

std::optional<QString> copyDescriptorToFile(int fd, const QString& path)
{
    QFile file(path);
    // NewOnly makes the opening fail if the file already exists, so no earlier file is
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    std::vector<char> block(BlockSize);
    for (;;) {
        const ssize_t read = ::read(fd, block.data(), block.size());
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        if (read == 0)
            break;
        if (file.write(block.data(), read) != read)
            return file.errorString();
    }
    // QFile buffers what it is given, so a full disk may show only here; left to the destructor,
    // the failure would go unreported.
    if (!file.flush())
        return file.errorString();
    return std::nullopt;
}

} // namespace dexil
