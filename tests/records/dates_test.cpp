/*
 * Pins down how dates become text and how text becomes a date again, with GoogleTest cases that
 * are mostly tables of a locale, a text and an expected value. Two readers take a locale and a
 * reference day: parseDate accepts the locale's forms, and parseBoxDate accepts the full-year form
 * that boxDateText writes. Both fall back to the record form of fmtDate and then to ISO, and throw
 * DexilError when nothing fits. The stricter parseRecordForm and parseStoredDate take neither
 * locale nor day and return an empty optional instead. The round-trip tests feed the writers'
 * output to the readers, so a change to a written form has to be matched on the reading side.
 */
#include "platform/dexil_error.h"
#include "qt_printers.h"
#include "records/dates.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

// The reference day handed to the readers, fixed so that the century chosen for a two-digit year
// does not depend on the clock of the machine running the tests.
const QDate Today(2026, 12, 22);

// Leaving out the time gives midnight, which is also what the readers return for a text without a
// time of day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST(FmtDate, WritesMonthDayAndFullYearWithoutLeadingZeros)
{
    EXPECT_EQ(fmtDate(QDate(2001, 1, 5)), "1/5/2001");
    EXPECT_EQ(fmtDate(QDate(1999, 12, 31)), "12/31/1999");
    EXPECT_EQ(fmtDate(zeroDate()), "12/30/1899");
    // The time of day is dropped, not rounded: 23:59 still belongs to 5 March.
    EXPECT_EQ(fmtDate(at(1997, 3, 5, 23, 59)), "3/5/1997");
}

struct ParseCase {
    const char* locale;
    const char* text;
    QDateTime expected;
};

// The order of the attempts decides ambiguous texts. "11/12/2026" is 11 December in en_GB because
// the day-first locale form matches first, while "12/31/1999" has no month 31 in that form and so
// falls through to the record form, 31 December.
TEST(ParseDate, ReadsTheLocaleFormsFirstThenTheRecordFormThenIso)
{
    const ParseCase cases[] = {
        // The locale's short date, day first or month first.
        {"en_GB", "05/03/1997", at(1997, 3, 5)},
        {"en_GB", "5/3/1997", at(1997, 3, 5)},
        {"en_GB", "11/12/2026", at(2026, 12, 11)},
        {"en_US", "11/12/2026", at(2026, 11, 12)},
        {"en_US", "12/22/26", at(2026, 12, 22)},
        {"en_US", "3/22/27", at(2027, 3, 22)},
        {"C", "22 Dec 2026", at(2026, 12, 22)},
        {"de_DE", "05.03.97", at(1997, 3, 5)},
        {"de_DE", "5.3.97", at(1997, 3, 5)},
        // A four-digit year where the locale writes two, and two where it writes four.
        {"en_US", "5/8/2054", at(2054, 5, 8)},
        {"de_DE", "5.3.1997", at(1997, 3, 5)},
        {"en_GB", "5/3/97", at(1997, 3, 5)},
        // The general date: short date and time.
        {"en_US", "5/30/97 2:15 PM", at(1997, 5, 30, 14, 15)},
        {"en_GB", "30/05/1997 14:15", at(1997, 5, 30, 14, 15)},
        {"C", "22 Dec 2026 08:09:10", at(2026, 12, 22, 8, 9, 10)},
        // The record form where the locale does not read the text.
        {"C", "3/5/1997", at(1997, 3, 5)},
        {"de_DE", "3/5/1997", at(1997, 3, 5)},
        {"en_GB", "12/31/1999", at(1999, 12, 31)},
        {"en_US", " 12/30/1899 ", zeroDate()},
        // ISO.
        {"en_US", "1997-03-05", at(1997, 3, 5)},
        {"en_GB", "1997-03-05", at(1997, 3, 5)},
        {"C", "1997-03-05 14:30:00", at(1997, 3, 5, 14, 30)},
        // Three-digit years, as fmtDate writes them, and the first and last years.
        {"en_US", "12/22/226", at(226, 12, 22)},
        {"en_GB", "12/22/226", at(226, 12, 22)},
        {"C", "0226-12-22", at(226, 12, 22)},
        {"C", "0100-01-01", at(100, 1, 1)},
        {"en_US", "12/31/9999", at(9999, 12, 31)},
    };
    for (const ParseCase& c : cases) {
        // Whole date-times are compared, so a text without a time must come back as exactly
        // midnight.
        EXPECT_EQ(
            parseDate(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)), Today),
            c.expected)
            << c.locale << " " << c.text;
    }
}

// The window is counted from the year of the reference day alone. On 22 December 2026, 1 January
// 2076 is closer in days than 1 January 1976, yet "1/1/76" must give 1976, because 2026 - 50 is
// the first year of the window.
TEST(ParseDate, ATwoDigitYearIsTheNearestToTodayWithThoseDigits)
{
    struct Case {
        // Each row carries its own reference day, which lets the window be tested across a
        // century: in 2080 it runs from 2030 to 2129, so "29" is 2129 and "30" is 2030.
        QDate today;
        const char* text;
        int year;
    } cases[] = {
        // From 50 years before today's year to 49 after: 1976 to 2075 in 2026.
        {Today, "1/1/46", 2046},
        {Today, "1/1/47", 2047},
        {Today, "5/8/54", 2054},
        {Today, "12/31/75", 2075},
        {Today, "1/1/76", 1976},
        {Today, "5/30/97", 1997},
        {Today, "1/1/00", 2000},
        {QDate(1999, 1, 1), "1/1/48", 2048},
        {QDate(1999, 1, 1), "1/1/49", 1949},
        {QDate(2080, 6, 30), "1/1/29", 2129},
        {QDate(2080, 6, 30), "1/1/30", 2030},
    };
    const QLocale us(QStringLiteral("en_US"));
    for (const Case& c : cases) {
        EXPECT_EQ(parseDate(QString::fromLatin1(c.text), us, c.today).date().year(), c.year)
            << c.text << " on " << c.today.toString(Qt::ISODate).toStdString();
    }
}

// A text has to fail every form before it is refused. "2/30/2001" has the right shape but names no
// day, "12/22" lacks a year, and "0099-12-31" is well-formed ISO but lies before the year 100.
TEST(ParseDate, RejectsEmptyAndNonDateTextsWithTypeMismatch)
{
    for (const char* text : {"", "   ", "abacus", "13/45/1997", "2/30/2001", "1997-13-01", "12/22",
                             "22 Foo 2026", "0099-12-31", "0001-01-01", "1/1/099"}) {
        for (const char* locale : {"C", "en_US"}) {
            try {
                parseDate(QString::fromLatin1(text), QLocale(QString::fromLatin1(locale)), Today);
                // Reached only when nothing was thrown; without it an accepted text would pass
                // unnoticed. The failure is not fatal, so the remaining texts and locales still
                // run.
                ADD_FAILURE() << "accepted " << text << " in " << locale;
            } catch (const DexilError& error) {
                EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch) << text;
                EXPECT_TRUE(error.text().contains(QLatin1String("not a date")));
            }
        }
    }
}

TEST(ParseDate, RoundTripsEveryFormThisProgramWrites)
{
    // The years all lie within 1976 to 2075, the window around Today. A short form with a
    // two-digit year could not bring back a date outside it: 1960 written as "60" would be read as
    // 2060.
    const QDateTime dates[] = {at(2026, 12, 22), at(2027, 3, 22),          at(1997, 5, 30),
                               at(2001, 1, 5),   at(1999, 12, 31, 17, 45), at(2040, 2, 29, 6, 5)};
    for (const char* name : {"C", "en_US", "de_DE", "en_GB"}) {
        const QLocale locale{QString::fromLatin1(name)};
        for (const QDateTime& date : dates) {
            EXPECT_EQ(parseDate(shortDate(date.date(), locale), locale, Today).date(), date.date())
                << name << " " << shortDate(date.date(), locale).toStdString();
            // The expected value is rebuilt from hour and minute only, so seconds are not demanded
            // of the general date. The stored form below is compared in full.
            EXPECT_EQ(parseDate(generalDate(date, locale), locale, Today),
                      QDateTime(date.date(), QTime(date.time().hour(), date.time().minute())))
                << name << " " << generalDate(date, locale).toStdString();
            EXPECT_EQ(parseDate(storedDate(date), locale, Today), date) << name;
        }
    }
    // The record form reads back where no locale form competes with it; in
    // a day-first locale the window remembers what its record form meant.
    for (const char* name : {"C", "en_US", "de_DE"}) {
        const QLocale locale{QString::fromLatin1(name)};
        for (const QDateTime& date : dates) {
            // fmtDate keeps no time, so 31 December 1999 17:45 is expected back as midnight of
            // that day.
            EXPECT_EQ(parseDate(fmtDate(date), locale, Today), QDateTime(date.date(), QTime(0, 0)))
                << name;
        }
    }
}

// Found by fuzzing: "0226-12-22" was accepted, and its record form
// "12/22/226" was not.
TEST(ParseDate, ReadsBackTheRecordFormOfEveryDateItAccepts)
{
    // The first and last accepted years, and 999 to 1000, where the record form grows from three
    // to four year digits. Day and month are either equal or the day is above 12, so en_GB cannot
    // read the record form as another date; 5 April would not work here.
    const QDate dates[] = {QDate(100, 1, 1), QDate(226, 12, 22), QDate(999, 12, 31),
                           QDate(1000, 1, 1), QDate(9999, 12, 31)};
    for (const char* name : {"C", "en_US", "de_DE", "en_GB"}) {
        const QLocale locale{QString::fromLatin1(name)};
        for (const QDate& date : dates) {
            // Goes through ISO first, since that text means the same day in each locale, and then
            // writes and rereads the accepted value in the record form.
            const QDateTime accepted = parseDate(date.toString(Qt::ISODate), locale, Today);
            EXPECT_EQ(accepted.date(), date) << name;
            EXPECT_EQ(parseDate(fmtDate(accepted), locale, Today).date(), date)
                << name << " " << fmtDate(accepted).toStdString();
        }
    }
}

struct BoxFormatCase {
    const char* locale;
    const char* format;
    QDate date;
    const char* text;
};

// Checks the format and the text made with it side by side. The box form pads the year to four
// digits, so the year 226 shows as "0226" where fmtDate writes "226".
TEST(BoxDate, IsTheLocalesShortDateWithTheYearInFull)
{
    const BoxFormatCase cases[] = {
        // Month first: the record form itself.
        {"en_US", "M/d/yyyy", QDate(2027, 4, 5), "4/5/2027"},
        {"en_US", "M/d/yyyy", QDate(1999, 12, 31), "12/31/1999"},
        // Day first, with the locale's own leading zeros and separators.
        {"en_GB", "dd/MM/yyyy", QDate(2027, 4, 5), "05/04/2027"},
        {"de_DE", "dd.MM.yyyy", QDate(2027, 4, 5), "05.04.2027"},
        // Year first; a two-digit year in the middle of other text.
        {"ja_JP", "yyyy/MM/dd", QDate(2027, 4, 5), "2027/04/05"},
        {"ko_KR", "yyyy. M. d.", QDate(2027, 4, 5), "2027. 4. 5."},
        {"C", "d MMM yyyy", QDate(2027, 4, 5), "5 Apr 2027"},
        // Years fmtDate writes with three digits.
        {"en_US", "M/d/yyyy", QDate(226, 12, 22), "12/22/0226"},
        {"de_DE", "dd.MM.yyyy", QDate(100, 1, 1), "01.01.0100"},
    };
    for (const BoxFormatCase& c : cases) {
        const QLocale locale{QString::fromLatin1(c.locale)};
        EXPECT_EQ(boxDateFormat(locale), c.format) << c.locale;
        EXPECT_EQ(boxDateText(c.date, locale), c.text) << c.locale;
    }
}

struct BoxParseCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* locale;
    const char* text;
    QDateTime expected; // invalid: refused with the conversion error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoxParseCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const BoxParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseBoxDateTest : public ::testing::TestWithParam<BoxParseCase> {};

// "4/5/2027" shows the order at work: en_US reads 5 April and en_GB 4 May through their box
// formats, while de_DE expects dots and gets 5 April from the record form.
TEST_P(ParseBoxDateTest, ReadsTheBoxFormatFirstThenTheRecordFormThenIso)
{
    const BoxParseCase& c = GetParam();
    const QLocale locale{QString::fromLatin1(c.locale)};
    // An invalid expected value selects the refusal branch below. A row's at() arguments must
    // therefore name a real day: at(2027, 2, 30) is invalid too and would turn the row into a
    // refusal case.
    if (c.expected.isValid()) {
        EXPECT_EQ(parseBoxDate(QString::fromUtf8(c.text), locale, Today), c.expected);
        return;
    }
    try {
        const QDateTime read = parseBoxDate(QString::fromUtf8(c.text), locale, Today);
        ADD_FAILURE() << "read as " << read.toString(Qt::ISODate).toStdString();
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
        EXPECT_TRUE(error.text().contains(QLatin1String("not a date")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBoxDateTest,
    ::testing::Values(
        // What the box shows reads back as the date it showed.
        BoxParseCase{"UsShown", "en_US", "4/5/2027", at(2027, 4, 5)},
        BoxParseCase{"GbShown", "en_GB", "05/04/2027", at(2027, 4, 5)},
        BoxParseCase{"DeShown", "de_DE", "05.04.2027", at(2027, 4, 5)},
        BoxParseCase{"CShown", "C", "5 Apr 2027", at(2027, 4, 5)},
        BoxParseCase{"GbThreeDigitYearShown", "en_GB", "22/12/0226", at(226, 12, 22)},
        // Typed without leading zeros, or with blanks around it.
        BoxParseCase{"GbOneDigitDayAndMonth", "en_GB", "5/4/2027", at(2027, 4, 5)},
        BoxParseCase{"DeOneDigitDayAndMonth", "de_DE", " 5.4.2027 ", at(2027, 4, 5)},
        // A two-digit year is the nearest to today (December 2026).
        BoxParseCase{"UsTwoDigitYearAhead", "en_US", "5/8/54", at(2054, 5, 8)},
        BoxParseCase{"GbTwoDigitYearBack", "en_GB", "01/01/76", at(1976, 1, 1)},
        BoxParseCase{"DeTwoDigitYear", "de_DE", "05.04.27", at(2027, 4, 5)},
        // The record form where the box format does not read the text.
        BoxParseCase{"GbRecordForm", "en_GB", "12/31/1999", at(1999, 12, 31)},
        BoxParseCase{"DeRecordForm", "de_DE", "4/5/2027", at(2027, 4, 5)},
        BoxParseCase{"CRecordForm", "C", "4/5/2027", at(2027, 4, 5)},
        BoxParseCase{"DeRecordFormThreeDigitYear", "de_DE", "12/22/226", at(226, 12, 22)},
        // The box format wins where both read the text: day first in en_GB.
        BoxParseCase{"GbDayFirstBeforeRecordForm", "en_GB", "4/5/2027", at(2027, 5, 4)},
        // ISO, with and without a time of day.
        BoxParseCase{"GbIso", "en_GB", "2027-04-05", at(2027, 4, 5)},
        BoxParseCase{"DeIsoWithTime", "de_DE", "2027-04-05 14:30:45", at(2027, 4, 5, 14, 30, 45)},
        BoxParseCase{"UsIsoWithT", "en_US", "2027-04-05T08:00:00", at(2027, 4, 5, 8)},
        // Refused: no date, not a day, outside the years 100 to 9999, and
        // the locale's other forms, which the boxes neither show nor read.
        BoxParseCase{"Empty", "en_GB", "", {}}, BoxParseCase{"Blanks", "de_DE", "   ", {}},
        BoxParseCase{"Word", "en_US", "abacus", {}},
        BoxParseCase{"GbNoSuchDay", "en_GB", "31/02/2027", {}},
        BoxParseCase{"GbNeitherDayNorMonthFirst", "en_GB", "13/13/2027", {}},
        BoxParseCase{"DeNoSuchMonth", "de_DE", "05.13.2027", {}},
        BoxParseCase{"IsoBeforeTheYear100", "en_US", "0099-12-31", {}},
        BoxParseCase{"PastTheYear9999", "en_US", "1/1/10000", {}},
        BoxParseCase{"GbWithAShortTime", "en_GB", "05/04/2027 14:15", {}},
        BoxParseCase{"UsWithAShortTime", "en_US", "4/5/27 2:15 PM", {}},
        BoxParseCase{"GbLongDate", "en_GB", "Monday, 5 April 2027", {}},
        BoxParseCase{"CIsoWithoutSeconds", "C", "2027-04-05 14:30", {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BoxDate, EveryDateTheBoxesShowReadsBackInEveryLocale)
{
    // With the year written in full no window applies, so years such as 100 and 9999 must survive
    // as well. 5 April and 12 November would reveal swapped day and month, since both numbers are
    // 12 or less.
    const QDate dates[] = {QDate(100, 1, 1),   QDate(226, 12, 22), QDate(1999, 12, 31),
                           QDate(2027, 4, 5),  QDate(2040, 2, 29), QDate(2054, 11, 12),
                           QDate(9999, 12, 31)};
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "ko_KR", "nl_NL"}) {
        const QLocale locale{QString::fromLatin1(name)};
        for (const QDate& date : dates) {
            const QString shown = boxDateText(date, locale);
            EXPECT_EQ(parseBoxDate(shown, locale, Today), QDateTime(date, QTime(0, 0)))
                << name << " " << shown.toStdString();
        }
    }
}

// The reader is a strict inverse: anything fmtDate would not write gives an empty optional, not an
// exception. Leading zeros, two-digit years and surrounding blanks are refused, though parseDate
// accepts " 12/30/1899 " with its blanks.
TEST(RecordForm, ReadsExactlyWhatFmtDateWrites)
{
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"4/5/2027", at(2027, 4, 5)},   {"12/31/1999", at(1999, 12, 31)},
        {"12/22/226", at(226, 12, 22)}, {"12/30/1899", zeroDate()},
        {"2/29/2040", at(2040, 2, 29)}, {"04/05/2027", std::nullopt},
        {"4/5/27", std::nullopt},       {"2/29/2041", std::nullopt},
        {"13/1/2027", std::nullopt},    {"1/32/2027", std::nullopt},
        {"1/1/099", std::nullopt},      {" 4/5/2027", std::nullopt},
        {"4-5-2027", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRecordForm(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Midnight stands for "no time given", so a date-time at exactly 00:00 is written like a plain
// date.
TEST(GeneralDate, LeavesOutTheTimeAtMidnight)
{
    const QLocale us(QStringLiteral("en_US"));
    EXPECT_EQ(generalDate(at(1997, 5, 30), us), "5/30/97");
    // Only the start is compared, because the locale data decides which kind of space stands
    // before the PM mark.
    EXPECT_TRUE(generalDate(at(1997, 5, 30, 14, 15), us).startsWith("5/30/97 2:15"));
    EXPECT_EQ(shortDate(QDate(2026, 12, 22), QLocale::c()), "22 Dec 2026");
}

// The separator may be a blank or a T, and a date alone means midnight. A time must be complete,
// though: "1997-03-05 04:05" is refused for its missing seconds.
TEST(StoredDate, ReadsOnlyWellFormedStoredTexts)
{
    EXPECT_EQ(storedDate(at(1997, 3, 5, 4, 5, 6)), "1997-03-05 04:05:06");
    EXPECT_EQ(parseStoredDate(u"1997-03-05 04:05:06")->toDateTime(), at(1997, 3, 5, 4, 5, 6));
    EXPECT_EQ(parseStoredDate(u"1997-03-05T04:05:06")->toDateTime(), at(1997, 3, 5, 4, 5, 6));
    EXPECT_EQ(parseStoredDate(u"1997-03-05")->toDateTime(), at(1997, 3, 5));
    for (const char16_t* bad : {u"", u"1997-3-5", u"1997-02-30", u"1997-03-05 25:00:00",
                                u"1997/03/05", u"abcd-ef-gh", u"1997-03-05 04:05"}) {
        EXPECT_FALSE(parseStoredDate(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

// The quick check of the stored form agrees with reading it, on every
// day of the month (and the days that are none) of years with and without
// a leap day, at the ends of the day, and on texts of the wrong form.
TEST(StoredDate, TheQuickCheckAgreesWithReadingTheDate)
{
    // parseStoredDate is the yardstick, narrowed to the one form isStoredDate accepts: 19
    // characters with a blank at index 10. "2026-01-05T10:00:00" thus counts as not stored,
    // although the reader takes a T. The length test must come first, because index 10 lies beyond
    // the end of a text such as "".
    const auto agree = [](const QByteArray& text) {
        const bool read = text.size() == 19 && text[10] == ' ' &&
                          parseStoredDate(QLatin1StringView(text)).has_value();
        EXPECT_EQ(isStoredDate(text), read) << text.toStdString();
    };
    // 1900 is divisible by 100 and has no leap day, 2000 is divisible by 400 and has one, and 2023
    // and 2024 are the ordinary cases. Months and days run one past each end of their ranges.
    for (const char* year :
         {"0000", "0001", "0099", "0100", "1900", "2000", "2023", "2024", "9999"}) {
        for (int month = 0; month <= 13; ++month) {
            for (int day = 0; day <= 32; ++day) {
                // The first two are the ends of the day; each of the others pushes just one of
                // hour, minute and second one past its limit.
                for (const char* time :
                     {"00:00:00", "23:59:59", "24:00:00", "12:60:00", "12:00:60"}) {
                    // Padding turns month 4 into "04", which keeps every text at 19 characters, so
                    // the comparison turns on the values and not on the length.
                    agree(QByteArray(year) + '-' +
                          QByteArray::number(month).rightJustified(2, '0') + '-' +
                          QByteArray::number(day).rightJustified(2, '0') + ' ' + time);
                }
            }
        }
    }
    // Several of these have the right length but the wrong content. "2026-1-05 10:00:00x" makes up
    // for its short month with a trailing letter, and "+026" and " 0" hold a sign or a blank that
    // a lenient number conversion would accept in place of a digit.
    for (const char* text : {"", "2026-01-05", "2026-01-05T10:00:00", "2026-01-05 10:00:0",
                             "2026-01-05 10:00:000", "2026/01/05 10:00:00", "2026-01-05 10-00-00",
                             "2026-1-05 10:00:00x", "20a6-01-05 10:00:00", "2026-01-05 1a:00:00",
                             "+026-01-05 10:00:00", "2026-01-05 10:00: 0"}) {
        agree(text);
    }
}

} // namespace
