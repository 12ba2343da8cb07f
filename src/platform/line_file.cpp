#include "line_file.h"

#include "file_kind.h"
#include "save_file.h"

#include <algorithm>
#include <cstring>

namespace dexil {

namespace {
// Reports and pages have a million lines or more; they are written in blocks.
constexpr qsizetype FlushSize = 1 << 16;
} // namespace

// Each line is encoded on its own: a surrogate without its other half at a
// line's end becomes U+FFFD there instead of waiting for the next line.
LineFile::LineFile(const QString& path)
    : path_(path), file_(path), encoder_(QStringEncoder::Utf8, QStringConverter::Flag::Stateless)
{
    buffer_.reserve(FlushSize + 4096);
}

bool LineFile::open()
{
    error_.clear();
    writeback_.reset();
    if (!refuseUnfitTarget())
        return false;
    return openForSaving(file_);
}

// A FIFO or a device would be replaced by a regular file (as root, a
// machine's /dev/null), and a database lost to a page; neither is written.
bool LineFile::refuseUnfitTarget()
{
    error_ = outputTargetProblem(path_, OutputTarget::TextFile).value_or(QString());
    return error_.isEmpty();
}

bool LineFile::writeLine(QStringView line)
{
    // Encoded straight into the block, without a string for each line; at
    // most three bytes for each UTF-16 unit.
    const qsizetype used = buffer_.size();
    buffer_.resize(used + line.size() * 3 + 2);
    char* const start = buffer_.data() + used;
    char* end = encoder_.appendToBuffer(start, line);
    // No file is ever given a zero byte: a NUL character is left out. In
    // UTF-8 only NUL itself encodes to a zero byte.
    if (std::memchr(start, 0, size_t(end - start)))
        end = std::remove(start, end, '\0');
    *end++ = '\r';
    *end++ = '\n';
    buffer_.resize(end - buffer_.constData());
    return buffer_.size() < FlushSize || flush();
}

bool LineFile::writeUtf8Line(QByteArrayView line)
{
    // Copied straight into the block: a million lines make QByteArray's
    // general append count.
    const qsizetype used = buffer_.size();
    buffer_.resize(used + line.size() + 2);
    char* const start = buffer_.data() + used;
    char* end = start + line.size();
    if (!line.isEmpty()) {
        std::memcpy(start, line.data(), size_t(line.size()));
        if (std::memchr(start, 0, size_t(line.size())))
            end = std::remove(start, end, '\0');
    }
    *end++ = '\r';
    *end++ = '\n';
    buffer_.resize(end - buffer_.constData());
    return buffer_.size() < FlushSize || flush();
}

bool LineFile::writeUtf8Lines(QByteArrayView lines)
{
    // A large block of lines without a NUL is written as it is, not copied.
    if (lines.size() >= FlushSize &&
        std::memchr(lines.data(), 0, size_t(lines.size())) == nullptr) {
        return flush() && writeOut(lines);
    }
    const qsizetype used = buffer_.size();
    buffer_.append(lines.data(), lines.size());
    if (std::memchr(lines.data(), 0, size_t(lines.size()))) {
        char* const start = buffer_.data() + used;
        buffer_.resize(std::remove(start, buffer_.data() + buffer_.size(), '\0') -
                       buffer_.constData());
    }
    return buffer_.size() < FlushSize || flush();
}

bool LineFile::flush()
{
    if (buffer_.isEmpty())
        return true;
    const bool written = writeOut(buffer_);
    buffer_.resize(0); // keeps the capacity for the next block
    return written;
}

bool LineFile::writeOut(QByteArrayView bytes)
{
    if (!writeAll(file_, bytes))
        return false;
    writeback_.written(file_, bytes.size());
    return true;
}

bool LineFile::commit()
{
    if (!flush()) {
        error_ = file_.errorString();
        cancel();
        return false;
    }
    // Looked at again: the name may have been given to something else
    // while the file was written.
    if (!refuseUnfitTarget()) {
        cancel();
        return false;
    }
    return file_.commit();
}

void LineFile::cancel()
{
    buffer_.resize(0);
    writeback_.reset();
    file_.cancelWriting();
    file_.commit();
}

} // namespace dexil
