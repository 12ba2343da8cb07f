#pragma once

#include "records/dates.h"
#include "records/fields.h"

#include <QDate>
#include <QLocale>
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
// and no value for a flag or a date. A date is read, in this order, as ISO
// ("YYYY-MM-DD HH:MM:SS", with a T or not, or the day alone "YYYY-MM-DD",
// which is its midnight); as the record form month/day/year, as spreadsheets
// write it (leading zeros or none, four year digits or two, a time of day
// after it or none); then as the short date of `locale`. Two year digits
// stand for the year with those digits nearest to `today`, from 50 years
// before it to 49 after, as a typed date's do.
struct CsvValue {
    QVariant value;
    std::optional<QString> problem;
};
CsvValue csvValue(Field field, const QString& text, const QDate& today = QDate::currentDate(),
                  const QLocale& locale = QLocale());

} // namespace dexil
