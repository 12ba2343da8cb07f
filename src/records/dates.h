#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace dexil {

// The zero date, December 30, 1899: what an empty date converts to.
QDateTime zeroDate();

// The record form of a date: month/day/year without leading zeros
// (March 5, 1997 is "3/5/1997"), whatever the locale.
QString fmtDate(const QDateTime& date);
QString fmtDate(const QDate& date);

// The system's short date format ("Short Date"), e.g. "12/22/26" for en_US.
QString shortDate(const QDate& date, const QLocale& locale = QLocale());
// The system's general date format ("General Date"): the short date and,
// unless it is midnight, the short time.
QString generalDate(const QDateTime& date, const QLocale& locale = QLocale());

// Turns a typed date into a date. Accepted, in this order: the locale's
// short date, its short date and time, and its short date with a time with
// seconds (each also with four year digits where the locale writes two and
// two where it writes four, and with one-digit days, months and hours);
// then the record form (M/d/yyyy); then ISO yyyy-MM-dd[ HH:mm:ss]. So in a
// day-first locale "5/3/1997" is 5 March 1997, in a month-first one May 3.
//
// A two-digit year is the year with those last two digits nearest to
// `today`: from 50 years before today's year to 49 years after it (typed in
// 2026, "54" is 2054, "75" is 2075 and "76" is 1976). The record form then
// shows the year in full, so the reading is never hidden. Dates outside the
// years 100 to 9999, which fmtDate could not write back, are refused.
// Anything else, the empty text included, throws a DexilError TypeMismatch
// (13).
QDateTime parseDate(const QString& text, const QLocale& locale = QLocale(),
                    const QDate& today = QDate::currentDate());

// Reads exactly what fmtDate writes: M/d/yyyy without leading zeros (a
// year of three digits for the years 100 to 999), at midnight. Nothing
// else, no blanks around it either.
std::optional<QDateTime> parseRecordForm(const QString& text);

// The one format of the main window's date boxes: the locale's short date
// with the year in full ("M/d/yyyy" in en_US, which is the record form,
// "dd/MM/yyyy" in en_GB, "dd.MM.yyyy" in de_DE). The boxes show dates in it
// and read typed dates in it first, so what a box shows reads back as the
// date it showed in every locale.
QString boxDateFormat(const QLocale& locale = QLocale());
// A date as a date box shows it: boxDateFormat, no time of day.
QString boxDateText(const QDate& date, const QLocale& locale = QLocale());
// Turns a date typed into a date box into a date. Accepted, in this order:
// boxDateFormat (also with one-digit days and months, and with a two-digit
// year, read near `today` as parseDate reads one); then the record form
// (M/d/yyyy); then ISO yyyy-MM-dd[ HH:mm:ss]. Dates outside the years 100
// to 9999 and anything else, the empty text included, throw a DexilError
// TypeMismatch (13).
QDateTime parseBoxDate(const QString& text, const QLocale& locale = QLocale(),
                       const QDate& today = QDate::currentDate());

// `date` when it lies in the years 100 to 9999, which fmtDate writes in a
// form that reads back; otherwise the conversion error (13) for `text`.
QDateTime recordableDate(const QDateTime& date, const QString& text);

// A date and time of day as the glossary stores it: local wall-clock time.
// Comparing two of them needs no time-zone lookup, which matters when a
// page compares every record's expiry date with the present moment.
struct WallClock {
    QDate date;
    QTime time;

    static WallClock of(const QDateTime& moment) { return {moment.date(), moment.time()}; }
    QDateTime toDateTime() const { return QDateTime(date, time); }
    friend bool operator==(const WallClock&, const WallClock&) = default;
    friend bool operator<(const WallClock& a, const WallClock& b)
    {
        return a.date < b.date || (a.date == b.date && a.time < b.time);
    }
    friend bool operator>(const WallClock& a, const WallClock& b) { return b < a; }
};

// The form dates are stored in: "yyyy-MM-dd HH:mm:ss", local time.
QString storedDate(const QDateTime& date);
// Reads "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd".
std::optional<WallClock> parseStoredDate(QStringView text);
std::optional<WallClock> parseStoredDate(QLatin1StringView text);
// Whether `text` is exactly the stored form "yyyy-MM-dd HH:mm:ss" of a real
// day and time (as parseStoredDate reads it), told from the digits alone:
// quick enough for every date of an import.
bool isStoredDate(QByteArrayView text);

} // namespace dexil
