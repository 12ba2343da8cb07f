#pragma once

#include "records/dates.h"
#include "records/fields.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace dexil {

// How a glossary field reads and writes as a CSV field. The header names the
// columns as the table does (ShortDesc, Note830, Log, category, subcategory,
// PubFlag, NewFlag, EntryDate, ExpireDate), letter case ignored on input.
// Texts are as stored; flags 1, 0 or empty (no value); dates
// "YYYY-MM-DD HH:MM:SS" or empty.

// The CSV text of a field's value as the record set gives it (a QString,
// bool, QDateTime or a null QVariant).
QString csvText(Field field, const QVariant& value);
// A date's CSV text from its wall-clock time, empty for none.
QString csvDate(const std::optional<WallClock>& date);
// The same written into `text`, for a date there is.
void writeCsvDate(char (&text)[19], const WallClock& date);

// The value to store for a CSV field's text, or why it cannot be stored (the
// end of a sentence, after "Line N: "). An empty text is an empty text field
// and no value for a flag or a date. A date may also be a day alone,
// "YYYY-MM-DD", which is stored as its midnight.
struct CsvValue {
    QVariant value;
    std::optional<QString> problem;
};
CsvValue csvValue(Field field, const QString& text);

} // namespace dexil
