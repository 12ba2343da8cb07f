/*
 * Pins down how text is counted and cut by code point although QString stores UTF-16 units. A
 * surrogate pair is one character, a lone surrogate is one by itself, and a combining accent is
 * not merged with its letter.
 */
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
    // One code point in two units, so cutting three of them to 2 characters must keep 4 of the 6
    // units.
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

TEST(CharacterCount, CountsCodePointsNotUtf16Units)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QChar loneHigh(char16_t(0xD83D));
    // Placed before a whole pair, it must not upset the pairing: three units, two characters.
    const QChar loneLow(char16_t(0xDE00));
    const struct {
        const char* name;
        QString text;
        qsizetype characters;
        qsizetype unitsOfFirstTwo;
        // Falls below 2 when the text is shorter: a single pair gives 2 units but 1 character
        // taken.
        qsizetype firstTwoTaken;
    } cases[] = {
        {"empty", "", 0, 0, 0},
        {"ascii", "abc", 3, 2, 2},
        {"one pair", smile, 1, 2, 1},
        {"pairs", smile + smile + smile, 3, 4, 2},
        {"letter and pair", "a" + smile + "b", 3, 3, 2},
        {"combining accent is its own character", QStringLiteral("e\u0301"), 2, 2, 2},
        {"lone high surrogate", QString("a") + loneHigh + "b", 3, 2, 2},
        {"lone low surrogate first", QString(loneLow) + smile, 2, 3, 2},
        {"low before high is no pair", QString(loneLow) + loneHigh, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characterCount(c.text), c.characters);
        // No case expects -1, so a call that leaves it unset fails even for the empty text.
        qsizetype taken = -1;
        EXPECT_EQ(unitsOfCharacters(c.text, 2, &taken), c.unitsOfFirstTwo);
        EXPECT_EQ(taken, c.firstTwoTaken);
        EXPECT_EQ(unitsOfCharacters(c.text, 100), c.text.size());
        EXPECT_EQ(unitsOfCharacters(c.text, 0), 0);
    }
}

} // namespace
} // namespace dexil
