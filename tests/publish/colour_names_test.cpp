/*
 * Checks the lookup from colour names to HTML hex texts, and the two name lists that go with it. A
 * name has to match a table row exactly, letter case and blanks included; whatever matches no row
 * falls back to light gray.
 */
#include "publish/colour_names.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(ColourNames, WholeNamesGiveTheirTextsAsWritten)
{
    const std::pair<const char*, const char*> cases[] = {
        {"aquamarine", "#70db93"}, {"baker's chocolate", "#5c3317"},
        {"blue", "#0000FF"},       {"cyan", "#00ffff"},
        {"bronze2", "#a67d3d"},    {"light blue", "#c0d9d9"},
        {"lightgray", "#d3d3d3"},  {"skyblue", "#87CEEB"},
        {"yellow", "#FFFF00"},     {"white", "#FFFFFF"},
        {"red", "#FF0000"},        {"dim gray", "#545454"},
    };
    for (auto [name, text] : cases) {
        EXPECT_EQ(htmlColorHex(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
    }
}

TEST(ColourNames, AnyOtherNameGivesLightGray)
{
    // "light blue" and "lightgray" are rows, "lightblue" and "light gray" are not: a name is not
    // normalised before the lookup.
    for (const char* name :
         {"", "blue ", " blue", "Blue", "lightblue", "light gray", "bronze3", "baker", "purple"}) {
        EXPECT_EQ(htmlColorHex(QString::fromLatin1(name)), "#d3d3d3") << '"' << name << '"';
    }
}

TEST(ColourNames, TheTableHas58RowsAndTheListTenOfThem)
{
    const QStringList table = colorTableNames();
    EXPECT_EQ(table.size(), 58);
    EXPECT_EQ(table.front(), "aquamarine");
    EXPECT_EQ(table.back(), "yellow");
    EXPECT_EQ(colorListNames(), (QStringList{"lightgray", "gray", "blue", "yellow", "red", "black",
                                             "white", "skyblue", "teal", "green"}));
    // A list name missing from the table would silently turn light gray when looked up.
    for (const QString& name : colorListNames())
        EXPECT_TRUE(table.contains(name)) << name.toStdString();
}

} // namespace
