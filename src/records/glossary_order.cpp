#include "glossary_order.h"

#include <QLocale>
#include <algorithm>

namespace dexil {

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

} // namespace dexil
