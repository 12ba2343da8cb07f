/*
 * Feeds csvValue date texts, each with a locale and a fixed today, and compares what comes back
 * with the stored form, or with the exact refusal where none is expected. The cases are paired so
 * that the order of the readings shows: a text an earlier form can read, then one that only the
 * locale can.
 */
#include "csv/csv_fields.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

// A CSV date is read as ISO, then month/day/year as spreadsheets write it,
// then the short date of the locale; two year digits are the year nearest
// to today.
TEST(CsvFields, DatesAreReadAsIsoThenTheRecordFormThenTheLocale)
{
    // A fixed day keeps the two-digit cases independent of the clock: 75 lies 49 years ahead and
    // becomes 2075, while 76 would lie 50 ahead and becomes 1976.
    const QDate today(2026, 12, 22);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale counts only once the earlier forms fail: 3/11/2026 is March 11 even under uk, but
    // 13/11/2026 has no month 13 and becomes 13 November there.
    const struct {
        const char* name;
        const char* text;
        QLocale locale;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"StoredForm", "2026-11-03 14:30:05", german, "2026-11-03 14:30:05"},
        {"IsoWithT", "2026-11-03T14:30:05", german, "2026-11-03 14:30:05"},
        {"IsoDay", "2026-11-03", german, "2026-11-03 00:00:00"},
        {"RecordForm", "11/3/2026", german, "2026-11-03 00:00:00"},
        {"LeadingZeros", "11/03/2026", german, "2026-11-03 00:00:00"},
        {"TwoYearDigits", "11/03/26", german, "2026-11-03 00:00:00"},
        {"TwoDigitsUpTo49YearsAhead", "1/1/75", german, "2075-01-01 00:00:00"},
        {"TwoDigitsFrom50YearsBack", "1/1/76", german, "1976-01-01 00:00:00"},
        {"WithMinutes", "11/03/2026 14:30", german, "2026-11-03 14:30:00"},
        {"WithSeconds", "11/03/2026 9:05:07", german, "2026-11-03 09:05:07"},
        {"MonthFirstBeforeADayFirstLocale", "3/11/2026", uk, "2026-03-11 00:00:00"},
        {"DayFirstLocaleWhereNoMonthFits", "13/11/2026", uk, "2026-11-13 00:00:00"},
        {"GermanShortDate", "3.11.26", german, "2026-11-03 00:00:00"},
        {"GermanFullYear", "03.11.2026", german, "2026-11-03 00:00:00"},
        {"UsLocaleShortDate", "Nov 3, 2026", us, nullptr},
        {"NoSuchDay", "2/30/2026", us, nullptr},
        {"NoSuchMonth", "13/1/2026", us, nullptr},
        {"ThreeDigitYearTooEarly", "1/1/0099", us, nullptr},
        {"Words", "soon", us, nullptr},
    };
    for (const auto& c : cases) {
        const CsvValue value =
            csvValue(Field::EntryDate, QString::fromLatin1(c.text), today, c.locale);
        if (!c.stored) {
            // This must be an assert, because the next check dereferences problem.
            ASSERT_TRUE(value.problem) << c.name << ": " << value.value.toString().toStdString();
            EXPECT_EQ(*value.problem, QStringLiteral("EntryDate is \"%1\", not a date (YYYY-MM-DD "
                                                     "HH:MM:SS, M/D/YYYY or the short date of "
                                                     "the system).")
                                          .arg(QString::fromLatin1(c.text)))
                << c.name;
            continue;
        }
        // The streamed text is evaluated only when the check fails, so an empty problem is not
        // dereferenced here.
        EXPECT_FALSE(value.problem) << c.name << ": " << value.problem->toStdString();
        EXPECT_EQ(value.value.toString(), QString::fromLatin1(c.stored)) << c.name;
    }
}

} // namespace
