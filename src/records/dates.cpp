#include "dates.h"

#include "platform/dexil_error.h"

#include <QRegularExpression>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Dates");

bool hasTwoDigitYear(const QString& format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// Qt reads a two-digit year as 19yy; it stands for the year with those last
// digits nearest to today, from 50 years before this year to 49 after.
QDate withCentury(const QDate& parsed, const QDate& today)
{
    const int twoDigits = parsed.year() % 100;
    const int earliest = today.year() - 50;
    const int year = earliest + ((twoDigits - earliest) % 100 + 100) % 100;
    return QDate(year, parsed.month(), parsed.day());
}

// Qt's "dd" and "MM" insist on two digits; a typed date often has one.
QString relaxed(QString format)
{
    format.replace(QLatin1String("dd"), QLatin1String("d"));
    format.replace(QLatin1String("MM"), QLatin1String("M"));
    format.replace(QLatin1String("HH"), QLatin1String("H"));
    format.replace(QLatin1String("hh"), QLatin1String("h"));
    return format;
}

// The same format with the other year width: where the locale writes two
// digits the user may type all four, and the other way round.
QString otherYearWidth(QString format)
{
    if (hasTwoDigitYear(format))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    else
        format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    return format;
}

std::optional<QDateTime> parseWithFormat(const QString& text, const QString& format,
                                         const QLocale& locale, const QDate& today)
{
    // Qt's "yy" takes exactly two digits and "yyyy" exactly four, so no text
    // fits both the two-digit and the four-digit form.
    for (const QString& candidate :
         {format, relaxed(format), otherYearWidth(format), otherYearWidth(relaxed(format))}) {
        QDateTime parsed = locale.toDateTime(text, candidate);
        if (!parsed.isValid())
            continue;
        if (hasTwoDigitYear(candidate)) {
            const QDate date = withCentury(parsed.date(), today);
            if (!date.isValid())
                continue;
            parsed = QDateTime(date, parsed.time());
        }
        return parsed;
    }
    return std::nullopt;
}

// The locale's long time without its time-zone name, for times with seconds.
QString timeWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

template <typename View> int digits(View text, qsizetype from, qsizetype count, bool& ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = QChar(text[i]).unicode();
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename View> std::optional<WallClock> parseStored(View text)
{
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    bool ok = true;
    const QDate date(digits(text, 0, 4, ok), digits(text, 5, 2, ok), digits(text, 8, 2, ok));
    QTime time(0, 0);
    if (text.size() == 19) {
        if ((text[10] != u' ' && text[10] != u'T') || text[13] != u':' || text[16] != u':')
            return std::nullopt;
        time = QTime(digits(text, 11, 2, ok), digits(text, 14, 2, ok), digits(text, 17, 2, ok));
    }
    if (!ok || !date.isValid() || !time.isValid())
        return std::nullopt;
    return WallClock{date, time};
}

} // namespace

QDateTime zeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString fmtDate(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

QString fmtDate(const QDateTime& date)
{
    return fmtDate(date.date());
}

QString shortDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString generalDate(const QDateTime& date, const QLocale& locale)
{
    if (date.time() == QTime(0, 0))
        return shortDate(date.date(), locale);
    return locale.toString(date, locale.dateTimeFormat(QLocale::ShortFormat));
}

std::optional<QDateTime> parseRecordForm(const QString& text)
{
    // A year of three digits is what fmtDate writes for the years 100 to 999.
    static const QRegularExpression recordForm(
        QStringLiteral("^([1-9]|1[0-2])/([1-9]|[12][0-9]|3[01])/([1-9][0-9]{2,3})$"));
    const auto match = recordForm.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(),
                     match.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

QString boxDateFormat(const QLocale& locale)
{
    // Every run of year letters ("yy" in en_US and de_DE) becomes the full
    // year: a two-digit year would be read back near today, not as written.
    static const QRegularExpression year(QStringLiteral("y+"));
    return locale.dateFormat(QLocale::ShortFormat).replace(year, QStringLiteral("yyyy"));
}

QString boxDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, boxDateFormat(locale));
}

namespace {

// The date a typed text stands for, by the forms parseDate lists.
std::optional<QDateTime> typedDate(const QString& typed, const QLocale& locale, const QDate& today)
{
    if (typed.isEmpty())
        return std::nullopt;

    // The user's own locale first: it is how people write dates.
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString formats[] = {
        shortFormat,
        locale.dateTimeFormat(QLocale::ShortFormat),
        shortFormat + QLatin1Char(' ') + timeWithSeconds(locale),
    };
    for (const QString& format : formats) {
        if (auto parsed = parseWithFormat(typed, format, locale, today))
            return parsed;
    }
    if (auto recorded = parseRecordForm(typed))
        return recorded;
    if (auto iso = parseStoredDate(typed))
        return iso->toDateTime();
    return std::nullopt;
}

// The date a text typed into a date box stands for, by the forms
// parseBoxDate lists.
std::optional<QDateTime> typedBoxDate(const QString& typed, const QLocale& locale,
                                      const QDate& today)
{
    if (typed.isEmpty())
        return std::nullopt;
    if (auto parsed = parseWithFormat(typed, boxDateFormat(locale), locale, today))
        return parsed;
    if (auto recorded = parseRecordForm(typed))
        return recorded;
    if (auto iso = parseStoredDate(typed))
        return iso->toDateTime();
    return std::nullopt;
}

} // namespace

QDateTime recordableDate(const QDateTime& date, const QString& text)
{
    // Only years that fmtDate writes in a form read back here: a date before
    // the year 100 (or a negative year) would come back as another one.
    if (date.isValid() && date.date().year() >= 100 && date.date().year() <= 9999)
        return date;
    throw DexilError(ErrorNumber::TypeMismatch,
                     QStringLiteral("Type mismatch: \"%1\" is not a date.").arg(text), Source);
}

QDateTime parseDate(const QString& text, const QLocale& locale, const QDate& today)
{
    return recordableDate(typedDate(text.trimmed(), locale, today).value_or(QDateTime()), text);
}

QDateTime parseBoxDate(const QString& text, const QLocale& locale, const QDate& today)
{
    return recordableDate(typedBoxDate(text.trimmed(), locale, today).value_or(QDateTime()), text);
}

QString storedDate(const QDateTime& date)
{
    const QDate d = date.date();
    const QTime t = date.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

std::optional<WallClock> parseStoredDate(QStringView text)
{
    return parseStored(text);
}

std::optional<WallClock> parseStoredDate(QLatin1StringView text)
{
    return parseStored(text);
}

bool isStoredDate(QByteArrayView text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    bool ok = true;
    const auto number = [&text, &ok](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char c = text[i];
            ok = ok && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (!ok || year == 0 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace dexil
