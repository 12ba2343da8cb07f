/*
 * Compares folded text with expected forms, through both the UTF-8 and the QString function, and
 * checks that the two agree on ASCII and that zero bytes become blanks.
 */
#include "find/text_fold.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

struct FoldCase {
    const char* text; // UTF-8
    const char* folded;
};

// Folding can change the length, as ß gives ss and a ligature gives its letters. A sigma at the
// end of a word folds to the same σ as the others, not to the final form ς.
const FoldCase Cases[] = {
    {"", ""},
    {"eclair", "eclair"},
    {"ECLAIR", "eclair"},
    {"Éclair", "eclair"},
    {"E\xcc\x81"
     "clair",
     "eclair"}, // E and a combining acute accent
    {"crème brûlée", "creme brulee"},
    {"Ångström", "angstrom"},
    {"naïve façade", "naive facade"},
    {"\xef\xac\x81"
     "ne",
     "fine"}, // the fi ligature
    {"\xef\xac\x82"
     "ow",
     "flow"}, // the fl ligature
    {"Straße", "strasse"},
    {"Æsir œuvre", "aesir oeuvre"},
    {"Øresund Łódź", "oresund lodz"},
    {"ＡＢＣ", "abc"}, // full-width letters
    {"ΣΊΣΥΦΟΣ", "σισυφοσ"},
    {"Ноутбук", "ноутбук"},
    {"42 Mixed-Case_Term!", "42 mixed-case_term!"},
};

TEST(TextFold, FoldsCaseAccentsAndLigatures)
{
    for (const FoldCase& c : Cases) {
        const std::string text(c.text);
        EXPECT_EQ(foldUtf8(text), c.folded) << c.text;
        EXPECT_EQ(foldText(QString::fromUtf8(text.data(), qsizetype(text.size()))),
                  QString::fromUtf8(c.folded))
            << c.text;
    }
}

TEST(TextFold, ZeroBytesNeverReachTheFoldedForm)
{
    // The length is passed because a string made from the literal alone would end at the first
    // zero. The second check adds an accented letter, so the zero also meets text that is not
    // plain ASCII.
    const std::string withZero("A\0B\0", 4);
    EXPECT_EQ(foldUtf8(withZero), "a b ");
    EXPECT_EQ(foldUtf8(std::string("\xc3\x89\0", 3)), "e ");
}

TEST(TextFold, AsciiAndUnicodePathsAgree)
{
    // The byte-by-byte path must give what the full folding gives.
    std::string ascii;
    // Starts at 1 because fromLatin1 below reads up to the first zero.
    for (int c = 1; c < 128; ++c)
        ascii.push_back(char(c));
    EXPECT_EQ(foldUtf8(ascii), foldText(QString::fromLatin1(ascii.data())).toStdString());
}

} // namespace
