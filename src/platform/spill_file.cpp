#include "spill_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dexil {

namespace {
// Written out a block at a time.
constexpr size_t BlockSize = size_t(1) << 20;
// Bytes appended at least this many at a time are written at once.
constexpr size_t LargeAppend = size_t(32) << 10;
} // namespace

SpillFile::SpillFile(const QString& folder, QString failure, QString source)
    : failure_(std::move(failure)), source_(std::move(source))
{
    const QByteArray path = QFile::encodeName(folder);
#ifdef O_TMPFILE
    fd_ = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, gone from the
        // folder as soon as it is open.
        QByteArray name = path + "/.dexil-spill-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(name.constData());
    }
    if (fd_ < 0)
        fail(errno);
    buffer_.reserve(BlockSize);
}

SpillFile::~SpillFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void SpillFile::append(QByteArrayView bytes)
{
    if (size_t(bytes.size()) >= LargeAppend) {
        // Written as it is, not copied into the buffer first.
        flush();
        write(bytes.data(), size_t(bytes.size()));
        return;
    }
    buffer_.append(bytes.data(), size_t(bytes.size()));
    if (buffer_.size() >= BlockSize)
        flush();
}

void SpillFile::flush()
{
    write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void SpillFile::write(const char* data, size_t left)
{
    while (left > 0) {
        const ssize_t done = ::pwrite(fd_, data, left, written_);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fail(done < 0 ? errno : ENOSPC);
        data += done;
        left -= size_t(done);
        written_ += done;
    }
}

void SpillFile::read(qint64 offset, qint64 length, char* out)
{
    if (!buffer_.empty() && offset + length > written_)
        flush();
    while (length > 0) {
        const ssize_t done = ::pread(fd_, out, size_t(length), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fail(done < 0 ? errno : EIO);
        out += done;
        offset += done;
        length -= done;
    }
}

void SpillFile::fail(int error) const
{
    throw DexilError(error == ENOSPC ? ErrorNumber::DiskFull : ErrorNumber::DiskError,
                     failure_ + QString::fromLocal8Bit(std::strerror(error)) + u'.', source_);
}

} // namespace dexil
