#include "glossary_order.h"

#include <QLocale>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

namespace dexil {

namespace {

// Decodes UTF-8 into a buffer that is reused, so a sort does not allocate at
// every comparison.
QStringView decodeInto(QVarLengthArray<QChar, 256>& buffer, const char* text, int length)
{
    buffer.resize(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // Most terms and categories are plain ASCII, which widens byte by byte.
    int i = 0;
    while (i < length && bytes[i] < 0x80) {
        buffer[i] = QChar(char16_t(bytes[i]));
        ++i;
    }
    if (i == length)
        return QStringView(buffer.data(), length);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar* end = decoder.appendToBuffer(buffer.data(), QByteArrayView(text, length));
    return QStringView(buffer.data(), end - buffer.data());
}

} // namespace

QCollator glossaryCollator()
{
    // Under the C or POSIX locale Qt compares code points, which puts
    // accented letters after "z". Those locales name no language, so they
    // get the Unicode root collation: English has no tailoring of its own,
    // so its order is the root one.
    const QLocale user;
    const QLocale locale = user.language() == QLocale::C ? QLocale(QLocale::English) : user;
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void sortGlossaryTexts(QStringList& texts)
{
    const QCollator collator = glossaryCollator();
    std::stable_sort(texts.begin(), texts.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

int compareGlossaryTexts(const QCollator& collator, const char* text1, int length1,
                         const char* text2, int length2)
{
    // Equal bytes are equal in every collation; in a sort by category most
    // comparisons are between records of one category.
    if (length1 == length2 && std::memcmp(text1, text2, size_t(length1)) == 0)
        return 0;
    static thread_local QVarLengthArray<QChar, 256> first;
    static thread_local QVarLengthArray<QChar, 256> second;
    return collator.compare(decodeInto(first, text1, length1), decodeInto(second, text2, length2));
}

} // namespace dexil
