#include "file_lines.h"

#include "platform/dexil_error.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <utility>

namespace dexil {

namespace {

constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";
constexpr QByteArrayView Utf16LeBom = "\xFF\xFE";
constexpr QByteArrayView Utf16BeBom = "\xFE\xFF";

// The first `c` at or after `from`, or the end when there is none.
qsizetype findByte(QByteArrayView bytes, qsizetype from, char c)
{
    const void* found = std::memchr(bytes.data() + from, c, size_t(bytes.size() - from));
    return found ? static_cast<const char*>(found) - bytes.data() : bytes.size();
}

// The last `c`, or -1 when there is none.
qsizetype lastByte(QByteArrayView bytes, char c)
{
    const void* found = ::memrchr(bytes.data(), c, size_t(bytes.size()));
    return found ? static_cast<const char*>(found) - bytes.data() : -1;
}

// How much of `bytes` does not end inside a UTF-8 sequence: the bytes of a
// character cut by the end of a block wait for the next block.
qsizetype wholeSequences(QByteArrayView bytes)
{
    qsizetype lead = bytes.size();
    int following = 0;
    while (lead > 0 && following < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++following;
    }
    if (lead == 0)
        return bytes.size();
    const auto first = uchar(bytes[lead - 1]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length > following + 1 ? lead - 1 : bytes.size();
}

// Whether `bytes` are valid UTF-8, as isValidUtf8 says. A list is mostly
// plain ASCII: runs of it are passed over 32 bytes at a time, and only the
// characters around other bytes are checked one by one. Each stretch
// checked ends before a byte that starts a character (or at the end), so
// no character is split between two.
bool validUtf8(QByteArrayView bytes)
{
    constexpr qsizetype Stride = 32;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        if (size - at >= Stride) {
            quint64 words[Stride / 8];
            std::memcpy(words, data + at, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
                at += Stride;
                continue;
            }
        }
        qsizetype end = std::min(size, at + Stride);
        while (end < size && (uchar(data[end]) & 0xC0) == 0x80)
            ++end;
        if (!isValidUtf8(bytes.sliced(at, end - at)))
            return false;
        at = end;
    }
    return true;
}

// Where the whole lines at the start of `bytes` end: after the last LF at
// or after `from`, or after the last CR there that is not the last byte (a
// CR at the end may be the first half of a CR LF). 0 when there is none.
qsizetype wholeLinesEnd(QByteArrayView bytes, qsizetype from)
{
    const auto tail = bytes.sliced(from);
    if (const qsizetype lf = tail.lastIndexOf('\n'); lf >= 0)
        return from + lf + 1;
    if (tail.size() < 2)
        return 0;
    if (const qsizetype cr = tail.first(tail.size() - 1).lastIndexOf('\r'); cr >= 0)
        return from + cr + 1;
    return 0;
}

// The same for UTF-16 text that starts at a unit: only a whole CR or LF
// unit ends a line, never a byte of another character. `from` is a unit's
// start.
qsizetype wholeUtf16LinesEnd(QByteArrayView bytes, qsizetype from, TextEncoding encoding)
{
    const qsizetype high = encoding == TextEncoding::Utf16BE ? 0 : 1;
    const auto unit = [&](qsizetype at) {
        return char16_t(uchar(bytes[at + high]) << 8 | uchar(bytes[at + 1 - high]));
    };
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = units - 1; i >= from / 2; --i) {
        const char16_t c = unit(2 * i);
        if (c == u'\n' || (c == u'\r' && i < units - 1))
            return 2 * (i + 1);
    }
    return 0;
}

} // namespace

FileLines::FileLines(const QString& path, qsizetype blockSize, qsizetype maxLineBytes)
    : path_(path), name_(QFileInfo(path).fileName()), blockSize_(std::max<qsizetype>(blockSize, 1)),
      maxLineBytes_(maxLineBytes)
{
    if (!survey())
        atEnd_ = true;
}

// The first reading: the byte-order mark, whether the text is valid UTF-8,
// whether there is any, and the longest line.
bool FileLines::survey()
{
    if (!file_.open(path_)) {
        refuse(ErrorNumber::DiskError, QStringLiteral("The file \"%1\" cannot be opened: %2.")
                                           .arg(name_, file_.errorString()));
        return false;
    }
    const auto unreadable = [this] {
        refuse(
            ErrorNumber::DiskError,
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name_, file_.errorString()));
        return false;
    };

    char head[3];
    qsizetype headSize = 0;
    while (headSize < 3) {
        const qint64 n = file_.read(head + headSize, 3 - headSize);
        if (n < 0)
            return unreadable();
        if (n == 0)
            break;
        headSize += qsizetype(n);
    }
    const QByteArrayView start(head, headSize);
    if (start.startsWith(Utf8Bom)) {
        textStart_ = Utf8Bom.size();
    } else if (start.startsWith(Utf16LeBom)) {
        textStart_ = Utf16LeBom.size();
        encoding_ = TextEncoding::Utf16LE;
    } else if (start.startsWith(Utf16BeBom)) {
        textStart_ = Utf16BeBom.size();
        encoding_ = TextEncoding::Utf16BE;
    }
    unitSize_ = encoding_ == TextEncoding::Utf8 ? 1 : 2;
    bool utf8 = encoding_ == TextEncoding::Utf8;
    if (!file_.seek(textStart_))
        return unreadable();

    QByteArray chunk(blockSize_, Qt::Uninitialized);
    QByteArray cut; // the start of a UTF-8 sequence the last block ended in
    qint64 textBytes = 0;
    qsizetype line = 0;
    qsizetype longest = 0;
    for (;;) {
        const qint64 n = file_.read(chunk.data(), blockSize_);
        if (n < 0)
            return unreadable();
        if (n == 0)
            break;
        textBytes += n;
        const QByteArrayView bytes(chunk.constData(), qsizetype(n));

        if (blockSize_ <= maxLineBytes_) {
            // Only a line longer than the limit matters, and one that ends
            // inside a block is shorter than the block: only the line that
            // runs from block to block is counted, by the block's first and
            // last line ends.
            const qsizetype first = std::min(findByte(bytes, 0, '\r'), findByte(bytes, 0, '\n'));
            line += first;
            longest = std::max(longest, line);
            if (first < bytes.size()) {
                const qsizetype last = std::max(lastByte(bytes, '\r'), lastByte(bytes, '\n'));
                line = bytes.size() - (last + 1);
                longest = std::max(longest, line);
            }
        } else {
            // The next CR and LF are found once each, so that a file with
            // only one kind of line end is not searched again and again for
            // the other.
            qsizetype cr = -1;
            qsizetype lf = -1;
            for (qsizetype at = 0; at < bytes.size();) {
                if (cr < at)
                    cr = findByte(bytes, at, '\r');
                if (lf < at)
                    lf = findByte(bytes, at, '\n');
                const qsizetype end = std::min(cr, lf);
                line += end - at;
                longest = std::max(longest, line);
                if (end == bytes.size())
                    break;
                line = 0;
                at = end + 1;
            }
        }
        if (longest > maxLineBytes_) {
            refuse(ErrorNumber::InvalidFormat,
                   QStringLiteral("The file \"%1\" has a line longer than %2 MB; it is not a "
                                  "definition list that can be imported.")
                       .arg(name_)
                       .arg(maxLineBytes_ >> 20));
            return false;
        }

        if (utf8) {
            QByteArray joined;
            QByteArrayView text = bytes;
            if (!cut.isEmpty()) {
                joined = cut;
                joined.append(bytes);
                text = joined;
            }
            const qsizetype whole = wholeSequences(text);
            utf8 = validUtf8(text.first(whole));
            cut = text.sliced(whole).toByteArray();
        }
    }
    // A character cut short by the end of the file.
    if (!cut.isEmpty())
        utf8 = false;
    if (encoding_ == TextEncoding::Utf8 && !utf8)
        encoding_ = TextEncoding::Windows1252;
    if (textBytes == 0) {
        refuse(ErrorNumber::InvalidFormat, QStringLiteral("The file \"%1\" is empty.").arg(name_));
        return false;
    }
    if (!file_.seek(textStart_))
        return unreadable();
    return true;
}

bool FileLines::next(QString& line)
{
    for (;;) {
        if (block_ && block_->next(line))
            return true;
        if (!loadBlock())
            return false;
    }
}

bool FileLines::nextUtf8(QByteArrayView& line)
{
    for (;;) {
        if (block_) {
            if (blockIsUtf8_) {
                if (block_->nextBytes(line))
                    return true;
            } else {
                // Another encoding, or a file that changed since it was
                // surveyed: decoded, then written in UTF-8.
                QString text;
                if (block_->next(text)) {
                    utf8Line_ = text.toUtf8();
                    line = utf8Line_;
                    return true;
                }
            }
        }
        if (!loadBlock())
            return false;
        blockIsUtf8_ = encoding_ == TextEncoding::Utf8 && validUtf8(block_->bytes());
    }
}

bool FileLines::loadBlock()
{
    block_.reset();
    qsizetype from = 0;
    for (;;) {
        qsizetype end = unitSize_ == 2 ? wholeUtf16LinesEnd(rest_, from, encoding_)
                                       : wholeLinesEnd(rest_, from);
        if (end == 0 && atEnd_)
            end = rest_.size();
        if (end > 0) {
            QByteArray lines;
            if (end == rest_.size()) {
                lines = std::exchange(rest_, QByteArray());
            } else {
                lines = rest_.first(end);
                rest_.remove(0, end);
            }
            block_.emplace(std::move(lines), encoding_);
            return true;
        }
        if (atEnd_)
            return false;
        if (rest_.size() > maxLineBytes_ + 1)
            failReading(
                QStringLiteral("it now has a line longer than %1 MB").arg(maxLineBytes_ >> 20));
        // A CR at the end of what was there may meet its LF in the new bytes.
        from = std::max<qsizetype>(0, rest_.size() - unitSize_);
        from -= from % unitSize_;
        const qsizetype had = rest_.size();
        rest_.resize(had + blockSize_);
        const qint64 n = file_.read(rest_.data() + had, blockSize_);
        if (n < 0)
            failReading(file_.errorString());
        rest_.resize(had + qsizetype(n));
        if (n == 0)
            atEnd_ = true;
    }
}

void FileLines::refuse(int number, const QString& text)
{
    failure_ = DexilError(number, text, QStringLiteral("Dexil.Import"));
}

void FileLines::failReading(const QString& reason) const
{
    throw DexilError(ErrorNumber::DiskError,
                     QStringLiteral("Reading the file \"%1\" failed: %2.").arg(name_, reason),
                     QStringLiteral("Dexil.Import"));
}

} // namespace dexil
