#include "text_lines.h"

#include "platform/file_kind.h"
#include "platform/text_encoding.h"

#include <QFileInfo>
#include <QtEndian>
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

constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";
constexpr QByteArrayView Utf16LeBom = "\xFF\xFE";
constexpr QByteArrayView Utf16BeBom = "\xFE\xFF";

// The byte-order mark a file begins with, and the encoding it names.
struct FileStart {
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype markSize = 0; // 0 when there is no mark
};

FileStart byteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Bom))
        return {TextEncoding::Utf8, Utf8Bom.size()};
    if (bytes.startsWith(Utf16LeBom))
        return {TextEncoding::Utf16LE, Utf16LeBom.size()};
    if (bytes.startsWith(Utf16BeBom))
        return {TextEncoding::Utf16BE, Utf16BeBom.size()};
    return {};
}

// The encoding of the text after the mark: UTF-16 by its mark; otherwise
// UTF-8 when all of it is well-formed UTF-8, and Windows-1252 when not.
TextEncoding encodingOf(QByteArrayView body, FileStart start)
{
    if (start.encoding != TextEncoding::Utf8)
        return start.encoding;
    return isValidUtf8(body) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// UTF-16 units in the given byte order. A surrogate without its partner,
// and a byte left over at the end of the file, become U+FFFD. A
// byte-order mark here is a character of the text.
QString decodeUtf16(QByteArrayView bytes, TextEncoding encoding)
{
    const qsizetype units = bytes.size() / 2;
    const bool leftOver = bytes.size() % 2 != 0;
    QString text(units + (leftOver ? 1 : 0), Qt::Uninitialized);
    auto* out = reinterpret_cast<quint16*>(text.data());
    if (encoding == TextEncoding::Utf16BE)
        qFromBigEndian<quint16>(bytes.data(), units, out);
    else
        qFromLittleEndian<quint16>(bytes.data(), units, out);
    for (qsizetype i = 0; i < units; ++i) {
        if (QChar::isHighSurrogate(out[i]) && i + 1 < units && QChar::isLowSurrogate(out[i + 1]))
            ++i;
        else if (QChar::isSurrogate(out[i]))
            out[i] = QChar::ReplacementCharacter;
    }
    if (leftOver)
        out[units] = QChar::ReplacementCharacter;
    return text;
}

QString decodeLine(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return decodeWindows1252(bytes);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, encoding);
    case TextEncoding::Utf8:
        break;
    }
    // Only the file's first byte-order mark is skipped, by the caller; one
    // that begins a later line is a character of the text. Qt's fast
    // decoder would drop it, so those are taken first.
    QString line;
    while (bytes.startsWith(Utf8Bom)) {
        line += QChar(0xFEFF);
        bytes = bytes.sliced(Utf8Bom.size());
    }
    return line.isEmpty() ? QString::fromUtf8(bytes) : line + QString::fromUtf8(bytes);
}

// The first `c` at or after `from`, or `size` when there is none.
qsizetype findByte(const QByteArray& bytes, qsizetype from, char c)
{
    const void* found = std::memchr(bytes.constData() + from, c, size_t(bytes.size() - from));
    return found ? static_cast<const char*>(found) - bytes.constData() : bytes.size();
}

// The first UTF-16 unit `c` (an ASCII character) at or after `from`, which
// starts a unit, or `size` when there is none. Only a whole unit counts:
// not a byte of another character, nor two bytes that straddle two.
qsizetype findUnit(const QByteArray& bytes, qsizetype from, char c, TextEncoding encoding)
{
    // Where in a unit the byte that holds `c` stands; the other byte is 0.
    const qsizetype low = encoding == TextEncoding::Utf16BE ? 1 : 0;
    const qsizetype size = bytes.size();
    for (qsizetype at = from + low; at < size;) {
        const qsizetype found = findByte(bytes, at, c);
        const qsizetype unit = found - low;
        if (found >= size || unit + 1 >= size)
            break;
        if ((unit - from) % 2 == 0 && bytes[unit + 1 - low] == 0)
            return unit;
        at = found + 1;
    }
    return size;
}

} // namespace

EncodedLines::EncodedLines(QByteArray bytes) : bytes_(std::move(bytes))
{
    const FileStart start = byteOrderMark(bytes_);
    at_ = start.markSize;
    encoding_ = encodingOf(QByteArrayView(bytes_).sliced(at_), start);
    unitSize_ = isUtf16(encoding_) ? 2 : 1;
}

qsizetype EncodedLines::find(char c) const
{
    return unitSize_ == 2 ? findUnit(bytes_, at_, c, encoding_) : findByte(bytes_, at_, c);
}

EncodedLines::EncodedLines(QByteArray bytes, TextEncoding encoding)
    : bytes_(std::move(bytes)), encoding_(encoding), unitSize_(isUtf16(encoding) ? 2 : 1)
{
}

bool EncodedLines::next(QString& line)
{
    QByteArrayView bytes;
    if (!nextBytes(bytes))
        return false;
    line = decodeLine(bytes, encoding_);
    return true;
}

bool EncodedLines::nextBytes(QByteArrayView& line)
{
    const qsizetype size = bytes_.size();
    if (at_ >= size)
        return false;
    // CR and LF are single bytes in UTF-8 and Windows-1252, and single
    // units in UTF-16, never part of a longer character, so lines are
    // split before they are decoded.
    if (nextCr_ < at_)
        nextCr_ = find('\r');
    if (nextLf_ < at_)
        nextLf_ = find('\n');
    const qsizetype end = std::min(nextCr_, nextLf_);
    line = QByteArrayView(bytes_).sliced(at_, end - at_);
    at_ = end;
    // A line end found is a whole CR or LF, and the unit after a CR is
    // either an LF, found as the next one, or not.
    const bool cr = at_ < size && at_ == nextCr_;
    if (cr)
        at_ += unitSize_;
    if (at_ < size && at_ == nextLf_ && (at_ == end || cr))
        at_ += unitSize_;
    return true;
}

QString decodeText(const QByteArray& bytes)
{
    const FileStart start = byteOrderMark(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(start.markSize);
    return decodeLine(body, encodingOf(body, start));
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
    const auto refused = [](int number, const QString& text) {
        return TextFile{{}, DexilError(number, text, QStringLiteral("Dexil.Import"))};
    };
    if (!file.open(path)) {
        return refused(
            ErrorNumber::DiskError,
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(name, file.errorString()));
    }
    QByteArray bytes;
    if (!readWhole(file, bytes)) {
        return refused(
            ErrorNumber::DiskError,
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name, file.errorString()));
    }
    if (bytes.size() == byteOrderMark(bytes).markSize)
        return refused(ErrorNumber::InvalidFormat,
                       QStringLiteral("The file \"%1\" is empty.").arg(name));
    return {std::move(bytes), std::nullopt};
}

} // namespace dexil
