// parseDate over typed text in a few locales: it either refuses the text
// with a DexilError or gives a valid date. Its stored form reads back in the
// same locale as the same moment, and its record form (fmtDate) reads back
// as the same date where texts are data, in the C locale. parseBoxDate, the
// main window's date boxes' reading, over the same text: what the boxes show
// of the date it gives (boxDateText) reads back as that date, in the same
// locale, and so does its stored form.

#include "fuzz_check.h"
#include "platform/dexil_error.h"
#include "records/dates.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace dexil;

namespace {

QDateTime readBoxDate(const QString& text, const QLocale& locale, const QDate& today,
                      const QString& from)
{
    try {
        return parseBoxDate(text, locale, today);
    } catch (const DexilError&) {
        fuzz::fail("a box date reads back", __FILE__, __LINE__,
                   fuzz::shown(from) + QStringLiteral(" -> ") + text);
    }
}

void checkBoxDate(const QString& text, const QLocale& locale, const QDate& today)
{
    QDateTime parsed;
    try {
        parsed = parseBoxDate(text, locale, today);
    } catch (const DexilError& error) {
        FUZZ_CHECK(error.number() == ErrorNumber::TypeMismatch);
        return;
    }
    FUZZ_CHECK(parsed.isValid(), fuzz::shown(text));

    const QString shown = boxDateText(parsed.date(), locale);
    const QDateTime again = readBoxDate(shown, locale, today, text);
    FUZZ_CHECK(again == QDateTime(parsed.date(), QTime(0, 0)),
               fuzz::shown(text) + QStringLiteral(" -> ") + shown + QStringLiteral(" -> ") +
                   again.toString(Qt::ISODate));

    const QString stored = storedDate(parsed);
    FUZZ_CHECK(readBoxDate(stored, locale, today, text) == parsed,
               fuzz::shown(text) + QStringLiteral(" -> ") + stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale::c(),
    };
    static const QDate todays[] = {QDate(2026, 12, 22), QDate(1999, 1, 1), QDate(2080, 6, 30)};

    FuzzedDataProvider input(data, size);
    const QLocale& locale = locales[input.ConsumeIntegralInRange<std::size_t>(0, 5)];
    const QDate& today = todays[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    checkBoxDate(text, locale, today);

    QDateTime parsed;
    try {
        parsed = parseDate(text, locale, today);
    } catch (const DexilError& error) {
        FUZZ_CHECK(error.number() == ErrorNumber::TypeMismatch);
        return 0;
    }
    FUZZ_CHECK(parsed.isValid(), fuzz::shown(text));

    const QString written = fmtDate(parsed);
    QDateTime again;
    try {
        again = parseDate(written, QLocale::c(), today);
    } catch (const DexilError&) {
        fuzz::fail("fmtDate reads back", __FILE__, __LINE__,
                   fuzz::shown(text) + QStringLiteral(" -> ") + written);
    }
    FUZZ_CHECK(again.date() == parsed.date(), fuzz::shown(text) + QStringLiteral(" -> ") + written +
                                                  QStringLiteral(" -> ") +
                                                  again.toString(Qt::ISODate));
    FUZZ_CHECK(again.time() == QTime(0, 0));

    const QString stored = storedDate(parsed);
    QDateTime reread;
    try {
        reread = parseDate(stored, locale, today);
    } catch (const DexilError&) {
        fuzz::fail("the stored form reads back", __FILE__, __LINE__,
                   fuzz::shown(text) + QStringLiteral(" -> ") + stored);
    }
    FUZZ_CHECK(reread == parsed, fuzz::shown(text) + QStringLiteral(" -> ") + stored +
                                     QStringLiteral(" -> ") + reread.toString(Qt::ISODate));
    return 0;
}
