#include "text_lines.h"

#include "platform/text_encoding.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace dexil {

bool TextLines::next(QString& line)
{
    const qsizetype size = text_.size();
    if (at_ >= size)
        return false;
    const QChar* data = text_.constData();
    qsizetype end = at_;
    while (end < size && data[end] != u'\r' && data[end] != u'\n')
        ++end;
    line = text_.mid(at_, end - at_);
    at_ = end;
    if (at_ < size && data[at_] == u'\r')
        ++at_;
    if (at_ < size && data[at_] == u'\n' && (at_ == end || data[at_ - 1] == u'\r'))
        ++at_;
    return true;
}

namespace {

constexpr QByteArrayView ByteOrderMark = "\xEF\xBB\xBF";

QString decodeLine(QByteArrayView bytes, bool utf8)
{
    if (!utf8)
        return decodeWindows1252(bytes);
    // Only the file's first byte-order mark is skipped, by the caller; one
    // that begins a later line is a character of the text. Qt's fast
    // decoder would drop it, so those are taken first.
    QString line;
    while (bytes.startsWith(ByteOrderMark)) {
        line += QChar(0xFEFF);
        bytes = bytes.sliced(ByteOrderMark.size());
    }
    return line.isEmpty() ? QString::fromUtf8(bytes) : line + QString::fromUtf8(bytes);
}

// The first `c` at or after `from`, or `size` when there is none.
qsizetype findByte(const QByteArray& bytes, qsizetype from, char c)
{
    const void* found = std::memchr(bytes.constData() + from, c, size_t(bytes.size() - from));
    return found ? static_cast<const char*>(found) - bytes.constData() : bytes.size();
}

} // namespace

EncodedLines::EncodedLines(QByteArray bytes) : bytes_(std::move(bytes))
{
    if (QByteArrayView(bytes_).startsWith(ByteOrderMark))
        at_ = ByteOrderMark.size();
    utf8_ = isValidUtf8(QByteArrayView(bytes_).sliced(at_));
}

bool EncodedLines::next(QString& line)
{
    const qsizetype size = bytes_.size();
    if (at_ >= size)
        return false;
    // CR and LF are single bytes in both encodings, never part of a longer
    // character, so lines are split before they are decoded.
    if (nextCr_ < at_)
        nextCr_ = findByte(bytes_, at_, '\r');
    if (nextLf_ < at_)
        nextLf_ = findByte(bytes_, at_, '\n');
    const qsizetype end = std::min(nextCr_, nextLf_);
    line = decodeLine(QByteArrayView(bytes_).sliced(at_, end - at_), utf8_);
    at_ = end;
    if (at_ < size && bytes_[at_] == '\r')
        ++at_;
    if (at_ < size && bytes_[at_] == '\n' && (at_ == end || bytes_[at_ - 1] == '\r'))
        ++at_;
    return true;
}

QString decodeText(const QByteArray& bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith(ByteOrderMark))
        body = body.sliced(ByteOrderMark.size());
    return decodeLine(body, isValidUtf8(body));
}

TextFile readTextFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {
            {},
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(name, file.errorString())};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {
            {},
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name, file.errorString())};
    }
    if (bytes.isEmpty() || bytes == ByteOrderMark)
        return {{}, QStringLiteral("The file \"%1\" is empty.").arg(name)};
    return {std::move(bytes), {}};
}

} // namespace dexil
