#include "text_lines.h"

#include "platform/file_kind.h"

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

// 0x80 to 0x9F of Windows-1252; the five unused codes keep their C1 value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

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

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Most text is ASCII: step over eight such bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong below U+0800
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong below U+10000
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}

EncodedLines::EncodedLines(QByteArray bytes) : bytes_(std::move(bytes))
{
    if (QByteArrayView(bytes_).startsWith(ByteOrderMark))
        at_ = ByteOrderMark.size();
    utf8_ = isValidUtf8(QByteArrayView(bytes_).sliced(at_));
}

EncodedLines::EncodedLines(QByteArray bytes, bool utf8) : bytes_(std::move(bytes)), utf8_(utf8) {}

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

namespace {

// The rest of an open file, however much it grew since it was opened.
bool readWhole(InputFile& file, QByteArray& bytes)
{
    bytes.resize(qsizetype(file.size()) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got * 2);
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    return true;
}

} // namespace

TextFile readTextFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    InputFile file;
    if (!file.open(path)) {
        return {
            {},
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(name, file.errorString())};
    }
    QByteArray bytes;
    if (!readWhole(file, bytes)) {
        return {
            {},
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name, file.errorString())};
    }
    if (bytes.isEmpty() || bytes == ByteOrderMark)
        return {{}, QStringLiteral("The file \"%1\" is empty.").arg(name)};
    return {std::move(bytes), {}};
}

} // namespace dexil
