/*
 * Checks that FixedText keeps at most the number of characters its template argument gives, on
 * construction and on assignment alike, and that equality looks only at the text left after the
 * cut.
 */
#include "qt_printers.h"
#include "settings/fixed_text.h"

#include <gtest/gtest.h>

namespace dexil {
namespace {

TEST(FixedText, CutsEveryValueToItsWidth)
{
    FixedText<4> items(QStringLiteral("12345"));
    EXPECT_EQ(items.text(), "1234");
    items = QStringLiteral("50");
    EXPECT_EQ(items.text(), "50") << "nothing is added to reach the width";
    items = QStringLiteral("987654");
    EXPECT_EQ(items.text(), "9876");
    items.clear();
    EXPECT_TRUE(items.isEmpty());
    static_assert(FixedText<15>::width == 15);
}

TEST(FixedText, NeverSplitsACharacter)
{
    // QString holds this one character as two UTF-16 units, so "a" and the smile are three units
    // yet fit width 2.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    FixedText<2> text;
    text = "a" + smile + "b";
    EXPECT_EQ(text.text(), "a" + smile);
    text = smile + smile + smile;
    EXPECT_EQ(text.text(), smile + smile);
}

TEST(FixedText, ComparesByItsText)
{
    EXPECT_EQ(FixedText<3>(QStringLiteral("abcd")), FixedText<3>(QStringLiteral("abc")));
    EXPECT_FALSE(FixedText<3>(QStringLiteral("abc")) == FixedText<3>(QStringLiteral("abd")));
    EXPECT_TRUE(FixedText<3>(QStringLiteral("abcd")) == QStringLiteral("abc"));
}

} // namespace
} // namespace dexil
