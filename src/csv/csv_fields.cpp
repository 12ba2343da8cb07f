/*
 * Converts field values to CSV text and back, one value at a time and with no state kept between
 * calls. Dates go out through writeCsvDate, and csvValue sends each date it accepts through it
 * again, so whichever form was read, the result has the same 19 characters.
 */
#include "csv_fields.h"

#include "platform/dexil_error.h"
#include "platform/text_cut.h"
#include "records/dates.h"

#include <QDateTime>
#include <QRegularExpression>

namespace dexil {

QString csvText(Field field, const QVariant& value)
{
    // Tested before the kind: a null flag would otherwise turn into false and be written "0"
    // instead of empty.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (fieldKind(field)) {
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Flag:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Date:
        return storedDate(value.toDateTime());
    }
    return QString();
}

// "YYYY-MM-DD HH:MM:SS", written digit by digit: a formatted print costs
// more than the rest of a record's export.
void writeCsvDate(char (&text)[19], const WallClock& date)
{
    // Fills from the right, so short values get leading zeros (3 in width 2 gives "03") and digits
    // beyond the width are lost.
    const auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    int year = 0;
    int month = 0;
    int day = 0;
    date.date.getDate(&year, &month, &day);
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = ' ';
    put(11, date.time.hour(), 2);
    text[13] = ':';
    put(14, date.time.minute(), 2);
    text[16] = ':';
    put(17, date.time.second(), 2);
}

namespace {

QString wallClockText(const WallClock& date)
{
    char text[19];
    writeCsvDate(text, date);
    // The length is passed because the array has no terminating null.
    return QString::fromLatin1(text, sizeof text);
}

// The record form as a spreadsheet writes it: "11/03/2026", "11/3/26" or
// "11/03/2026 14:30", read as the month, the day and the year.
std::optional<WallClock> spreadsheetRecordForm(const QString& text, const QDate& today)
{
    static const QRegularExpression form(
        QStringLiteral("^0?([1-9]|1[0-2])/0?([1-9]|[12][0-9]|3[01])/([0-9]{2}|[1-9][0-9]{2,3})"
                       "(?: ([01]?[0-9]|2[0-3]):([0-5][0-9])(?::([0-5][0-9]))?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(3).toInt();
    if (match.capturedLength(3) == 2) {
        // A two-digit year falls in the hundred years that start 50 before today's. In 2026 that
        // is 1976 to 2075: "26" gives 2026, "76" gives 1976 and "75" gives 2075. The added 100 is
        // needed because % keeps the minus sign.
        const int earliest = today.year() - 50;
        year = earliest + ((year - earliest) % 100 + 100) % 100;
    }
    const std::optional<QDateTime> day = parseRecordForm(
        QStringLiteral("%1/%2/%3").arg(match.captured(1)).arg(match.captured(2)).arg(year));
    if (!day)
        return std::nullopt;
    // Without seconds the sixth capture is empty and toInt gives 0.
    const QTime time =
        match.hasCaptured(4)
            ? QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt())
            : QTime(0, 0);
    return WallClock{day->date(), time};
}

// The order decides ambiguous texts: the month-first form is tried before the locale, so
// "11/03/2026" is November 3 even where the system puts the day first.
std::optional<WallClock> csvDateValue(const QString& text, const QDate& today,
                                      const QLocale& locale)
{
    if (std::optional<WallClock> iso = parseStoredDate(text))
        return iso;
    if (std::optional<WallClock> recorded = spreadsheetRecordForm(text, today))
        return recorded;
    try {
        return WallClock::of(parseDate(text, locale, today));
    } catch (const DexilError&) {
        return std::nullopt;
    }
}

} // namespace

QString csvDate(const std::optional<WallClock>& date)
{
    return date ? wallClockText(*date) : QString();
}

// Gives a value or the reason it is refused. An empty flag or date is neither an error nor false,
// while an empty text stays a text. A short term that is too long is refused, not cut; only the
// message shortens it.
CsvValue csvValue(Field field, const QString& text, const QDate& today, const QLocale& locale)
{
    switch (fieldKind(field)) {
    case FieldKind::Text:
        if (field == Field::ShortDesc && characterCount(text) > ShortDescMaxLength)
            return {{},
                    QStringLiteral("the short term \"%1...\" is longer than %2 characters.")
                        .arg(cutToCharacters(text, 20))
                        .arg(ShortDescMaxLength)};
        return {text, std::nullopt};
    case FieldKind::Flag:
        if (text.isEmpty())
            return {};
        if (text == u"1")
            return {true, std::nullopt};
        if (text == u"0")
            return {false, std::nullopt};
        return {{},
                QStringLiteral("%1 is \"%2\", not 1, 0 or empty.")
                    .arg(fieldName(field), cutToCharacters(text, 20))};
    case FieldKind::Date: {
        if (text.isEmpty())
            return {};
        const std::optional<WallClock> date = csvDateValue(text, today, locale);
        // Years above 9999 would lose their first digit in the four places writeCsvDate has.
        if (!date || date->date.year() < 100 || date->date.year() > 9999)
            return {{},
                    QStringLiteral("%1 is \"%2\", not a date (YYYY-MM-DD HH:MM:SS, M/D/YYYY or "
                                   "the short date of the system).")
                        .arg(fieldName(field), cutToCharacters(text, 30))};
        // The stored form itself, which the store keeps as it is; made from
        // the wall-clock time, so a time a clock change skips stays as written.
        return {wallClockText(*date), std::nullopt};
    }
    }
    return {};
}

} // namespace dexil
