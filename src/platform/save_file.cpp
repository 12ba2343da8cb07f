/*
 * Helpers for writing a file through QSaveFile and for comparing file names. A caller opens the
 * file unbuffered, passes its bytes through the write loop and commits it itself.
 */
#include "save_file.h"

#include <QFile>
#include <fcntl.h>
#include <filesystem>

namespace dexil {

namespace {
// How much is written before the disk is asked to start on it.
constexpr qint64 WritebackSize = qint64(8) << 20;
} // namespace

void WritebackHint::written(const QSaveFile& file, qint64 bytes)
{
    // The counts double as file offsets, so writing must run from the start without seeking. With
    // writes of 3 MiB, the third brings the total to 9 and starts bytes 0 to 9 MiB.
    written_ += bytes;
    if (written_ - writtenBack_ < WritebackSize)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    const int fd = file.handle();
    if (fd >= 0)
        ::sync_file_range(fd, writtenBack_, written_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
#endif
    writtenBack_ = written_;
}

bool openForSaving(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool writeAll(QSaveFile& file, QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qint64 written = file.write(bytes.data() + at, bytes.size() - at);
        if (written <= 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The overload taking an error code returns false on failure instead of throwing.
    std::error_code ignored;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), ignored);
}

} // namespace dexil
