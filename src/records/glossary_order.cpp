#include "glossary_order.h"

#include <QLocale>
#include <algorithm>

namespace dexil {

QCollator glossaryCollator()
{
    QCollator collator{QLocale()};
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
