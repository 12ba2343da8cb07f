/*
 * Converts glossary values to CSV text and back, by the kind of each field. csvText, csvDate and
 * writeCsvDate go outwards; csvValue goes inwards and returns either a value to store or the end
 * of a sentence saying why there is none. The dates csvValue accepts are written with writeCsvDate
 * too, so what it stores has the same 19-character form.
 */
#include "csv_fields.h"

#include "platform/text_cut.h"
#include "records/dates.h"

#include <QDateTime>

namespace dexil {

QString csvText(Field field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (fieldKind(field)) {
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Flag:
        // A false flag is "0"; one with no value has already left as empty text above, so the two
        // stay apart.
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
    const auto put = [&text](int at, int value, int width) {
        // Fills from the right, so short numbers get leading zeros: put(5, 3, 2) writes '3' at 6,
        // then '0' at 5. Digits beyond the width are dropped, so a year has to fit in four.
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
    // The array has no terminating zero, so the length must be given.
    return QString::fromLatin1(text, sizeof text);
}

} // namespace

QString csvDate(const std::optional<WallClock>& date)
{
    return date ? wallClockText(*date) : QString();
}

CsvValue csvValue(Field field, const QString& text)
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
        // The shape is checked before parsing: "2024-05-01 10:00:00" has 19 characters with a
        // space at index 10, "2024-05-01" has 10, and "2024-05-01T10:00:00" is refused for its T.
        const std::optional<WallClock> date =
            (text.size() == 19 && text[10] == u' ') || text.size() == 10 ? parseStoredDate(text)
                                                                         : std::nullopt;
        if (!date || date->date.year() < 100 || date->date.year() > 9999)
            return {{},
                    QStringLiteral("%1 is \"%2\", not a date of the form YYYY-MM-DD HH:MM:SS.")
                        .arg(fieldName(field), cutToCharacters(text, 30))};
        // The stored form itself, which the store keeps as it is; made from
        // the wall-clock time, so a time a clock change skips stays as written.
        return {wallClockText(*date), std::nullopt};
    }
    }
    return {};
}

} // namespace dexil
