#include "platform/text_cut.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace dexil {
namespace {

struct CutCase {
    QString text;
    int count;
    QString expected;
};

TEST(CutToCharacters, KeepsWholeCharactersUpToTheCount)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QChar loneHigh(char16_t(0xD83D));
    const CutCase cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", 0, ""},
        {"abc", -3, ""},
        {"", 4, ""},
        {smile + smile + smile, 2, smile + smile},
        {"a" + smile + "b", 2, "a" + smile},
        {"a" + smile, 1, "a"},
        {QString("a") + loneHigh + "b", 2, QString("a") + loneHigh},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.count));
        EXPECT_EQ(cutToCharacters(c.text, c.count), c.expected);
    }
}

} // namespace
} // namespace dexil
