#include "text_lines.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

} // namespace

QString decodeText(const QByteArray& bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(body);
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {
            {},
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name, file.errorString())};
    }
    TextFile result{decodeText(bytes), {}};
    if (result.text.isEmpty())
        result.error = QStringLiteral("The file \"%1\" is empty.").arg(name);
    return result;
}

} // namespace dexil
