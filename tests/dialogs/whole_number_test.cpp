/*
 * Checks how roundedInt16 reads typed text: spaces around it are ignored, the number is rounded,
 * and the range -32768 to 32767 applies to the rounded value.
 */
#include "dialogs/whole_number.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(RoundedInt16, DecimalTextsAreRoundedHalfToEven)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"45", 45},           {" 45 ", 45},       {"12.6", 13},
        {"12.5", 12},         {"13.5", 14},       {"-2.5", -2},
        {"-3", -3},           {"0", 0},           {"+7", 7},
        {"32767", 32767},     {"-32768", -32768}, {"32767.4", 32767},
        {"-32768.5", -32768}, {"\t90\n", 90},
    };
    for (const auto& c : cases) {
        const auto value = roundedInt16(QString::fromLatin1(c.text));
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

TEST(RoundedInt16, EmptyTextsNonNumbersAndValuesOutOfRangeHaveNone)
{
    // 32767.5 lies midway and goes to the even 32768, which is one too many, while -32768.5 above
    // goes to -32768 and fits.
    for (const char* text : {"", "   ", "abc", "12abc", "4 5", "1,5,5", "32768", "-32769",
                             "32767.5", "-32768.6", "1e9", "inf", "nan", "0x10"}) {
        EXPECT_FALSE(roundedInt16(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(RoundedInt16, TheUsersDecimalCommaIsUnderstoodToo)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto value = roundedInt16(QStringLiteral("12,6"));
    // The locale is put back before the assertions, since a failed ASSERT returns at once and
    // would leave German set for later tests.
    QLocale::setDefault(QLocale::system());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 13);
}

} // namespace
