/*
 * Holds findChar, isTag, scanTag and scanText, the functions that take a definition list's line
 * apart, to tables of samples. Positions given to scanTag and scanText count from 1 and are
 * updated by reference, while findChar counts from 0 and returns its index.
 */
#include "import/dl_scanner.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(ScanTag, ReadsTheNameUpToTheClosingBracketAndMovesPastIt)
{
    // An unclosed tag moves the position just past its "<": "x <abc" from 3 ends at 4, though the
    // name returned is the rest of the line. A "<" inside a closed tag is left out of the name, so
    // "<a<b>" is named "ab".
    const struct {
        QString line;
        qsizetype from;
        QString name;
        qsizetype after;
        bool closed;
    } cases[] = {
        {"<dt>x", 1, "dt", 5, true},    {"ab<a name=x>c", 3, "a name=x", 13, true},
        {"<a<b>c", 1, "ab", 6, true},   {"<>", 1, "", 3, true},
        {"x <abc", 3, "abc", 4, false}, {"<", 1, "", 2, false},
    };
    for (const auto& c : cases) {
        qsizetype pos = c.from;
        const ScannedTag tag = scanTag(pos, c.line);
        EXPECT_EQ(tag.name, c.name) << c.line.toStdString();
        EXPECT_EQ(pos, c.after) << c.line.toStdString();
        EXPECT_EQ(tag.closed, c.closed) << c.line.toStdString();
    }
}

TEST(ScanText, CollectsUpToTheStopTagAndKeepsOtherTagsAsTheRulesSay)
{
    // The position moves only when the stop tag is met, and then to the character after it: in
    // "<DT>Term<DD>rest" from 5 to 13, the "r". "</B >" does not count as bold, as its name ends
    // in a space, so it loses its ">" like other tags.
    const struct {
        QString line;
        qsizetype from;
        QString stop;
        QString text;
        bool met;
        qsizetype after;
    } cases[] = {
        {"<DT>Term<DD>rest", 5, "DD", "Term", true, 13},
        {"<dt>Term<dd>rest", 5, "DD", "Term", true, 13},
        {"<b>Word</b><DD>", 1, "DD", "<b>Word</b>", true, 16},
        {"<B>W</B ><DD>", 1, "DD", "<B>W</B ", true, 14},
        {"<i>Word</i><DD>", 1, "DD", "<iWord</i", true, 16},
        {"  a &amp; b <DD>", 1, "DD", "  a &amp; b ", true, 17},
        // A "<" with no ">" after it on its line is no tag: it and the rest
        // of the line are text, taken once, whatever name follows it.
        {"a < b", 1, "DT", "a < b", false, 1},
        {"a<b<c", 1, "DT", "a<b<c", false, 1},
        {"<<<x", 1, "DT", "<<<x", false, 1},
        {"<i>x<y", 1, "DT", "<ix<y", false, 1},
        {"a<b>c<d", 1, "DT", "a<b>c<d", false, 1},
        {"x <DD", 1, "DD", "x <DD", false, 1},
        {"x </dl", 1, "DT", "x </dl", false, 1},
        {"bold <b", 1, "DT", "bold <b", false, 1},
        {"x</B", 1, "DT", "x</B", false, 1},
        {"x<<b", 1, "DT", "x<<b", false, 1},
        {"none here", 3, "DT", "ne here", false, 3},
        {"<DL><DT>", 1, "DT", "<DL", true, 9},
    };
    for (const auto& c : cases) {
        qsizetype pos = c.from;
        const ScannedText scanned = scanText(pos, c.line, c.stop);
        EXPECT_EQ(scanned.text, c.text) << c.line.toStdString();
        EXPECT_EQ(scanned.stopMet, c.met) << c.line.toStdString();
        EXPECT_EQ(pos, c.after) << c.line.toStdString();
    }
}

TEST(ScanText, TakesTheWholeLineWhenTheStopTagIsMissing)
{
    qsizetype pos = 1;
    const ScannedText scanned = scanText(pos, u"plain", u"DD");
    EXPECT_FALSE(scanned.stopMet);
    EXPECT_EQ(scanned.text, "plain");
    EXPECT_EQ(pos, 1);
}

TEST(IsTag, MatchesTheCapitalNameInAnyCaseAndNothingElse)
{
    const struct {
        QString tag;
        // Given in capitals; only the tag's case is free. Lengths must agree, so "b " with its
        // space is not B.
        const char16_t* name;
        bool matches;
    } cases[] = {
        {"DT", u"DT", true},
        {"dt", u"DT", true},
        {"dT", u"DT", true},
        {"/dl", u"/DL", true},
        {"D", u"DT", false},
        {"DTX", u"DT", false},
        {"DD", u"DT", false},
        {"", u"B", false},
        {"/b", u"/B", true},
        {"b ", u"B", false},
        {"\u00E9", u"B", false},
        {"[t", u"{T", false}, // '[' and '{' differ by the same bit as a letter's case
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTag(c.tag, c.name), c.matches) << c.tag.toStdString();
}

TEST(FindChar, FindsTheFirstAtOrAfterTheStart)
{
    EXPECT_EQ(findChar(u"a<b<c", u'<'), 1);
    EXPECT_EQ(findChar(u"a<b<c", u'<', 2), 3);
    EXPECT_EQ(findChar(u"a<b<c", u'<', 4), -1);
    // A negative start means the beginning, not a count from the end as in QString::indexOf.
    EXPECT_EQ(findChar(u"a<b", u'<', -5), 1);
    EXPECT_EQ(findChar(u"a<b", u'<', 99), -1);
    EXPECT_EQ(findChar(u"", u'<'), -1);
}

} // namespace
