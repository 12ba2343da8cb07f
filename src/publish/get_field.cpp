/*
 * Finds a piece by counting delimiters in one pass: "a;b;c" cut at ";" gives "b" for 2 and a null
 * string for 3.
 */
#include "get_field.h"

namespace dexil {

QString getField(const QString& text, const QString& delimiter, int n)
{
    if (delimiter.size() != 1 || n < 1)
        return QString();
    const QChar mark = delimiter.front();
    qsizetype start = 0;
    int found = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != mark)
            continue;
        if (++found == n)
            return text.mid(start, i - start);
        start = i + 1;
    }
    return QString();
}

} // namespace dexil
