/*
 * Checks the arithmetic that places the main window's controls, on plain twip rectangles and with
 * no window open. A test takes designedPlaces(), lets layoutMainWindow change that map in place
 * for one width and height, and reads rectangles back by control name. The map is both input and
 * output, so a new size starts from a fresh copy.
 */
#include "app/main_window_layout.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(MainWindowLayout, TheDefaultSizeGivesTheDesignedNumbers)
{
    ControlPlaces p = designedPlaces();
    layoutMainWindow(10000, 7000, p);
    // The four record buttons start at 10000 - 100 - 4 * 375 = 8400 and step by 375; the command
    // column stands at 10000 - 1010 = 8990.
    EXPECT_EQ(p.at(u"cmdFirst").left, 8400);
    EXPECT_EQ(p.at(u"cmdPrevious").left, 8775);
    EXPECT_EQ(p.at(u"lblPrevious").left, 8775);
    EXPECT_EQ(p.at(u"cmdNext").left, 9150);
    EXPECT_EQ(p.at(u"lblNext").left, 9150);
    EXPECT_EQ(p.at(u"cmdLast").left, 9525);
    for (auto name :
         {u"cmdCancel", u"cmdExit", u"cmdHelp", u"cmdNew", u"cmdPrint", u"cmdUpdate", u"cmdDelete"})
        EXPECT_EQ(p.at(name).left, 8990);
    // The note box takes 0.6 * (7000 - 1440 - 60) = 3300 twips, and what follows hangs on its
    // lower edge: the dates at 1440 + 3300 + 30 = 4770, the log at 4770 + 315 + 60 = 5145.
    EXPECT_EQ(p.at(u"txtNote"), (TwipsRect{1050, 1440, 7890, 3300}));
    EXPECT_EQ(p.at(u"lblEntryDate"), (TwipsRect{1050, 4770, 1065, 240}));
    EXPECT_EQ(p.at(u"txtEntryDate"), (TwipsRect{2125, 4770, 1290, 315}));
    EXPECT_EQ(p.at(u"lblExpDate"), (TwipsRect{1050 + 7890 - 1290 - 1065 - 10, 4770, 1065, 240}));
    EXPECT_EQ(p.at(u"txtExpDate"), (TwipsRect{1050 + 7890 - 1290, 4770, 1290, 315}));
    EXPECT_EQ(p.at(u"txtLog"), (TwipsRect{1050, 5145, 7890, 1195}));
    EXPECT_EQ(p.at(u"lblLog").top, 5145);
    EXPECT_EQ(p.at(u"lblNotes").top, 1440);
    EXPECT_EQ(p.at(u"chkPubFlag").left, 1050);
    EXPECT_EQ(p.at(u"chkNew").left, 1050 + 1440 + 30);
    // Controls the layout does not name keep their designed places.
    EXPECT_EQ(p.at(u"txtSDesc"), (TwipsRect{1050, 675, 2715, 315}));
    EXPECT_EQ(p.at(u"txtKey"), (TwipsRect{6600, 5625, 2040, 315}));
}

TEST(MainWindowLayout, NarrowWindowsStopTheButtonsAtTheMinimumColumn)
{
    // The command column is width - 1010 but at least 3600: 4609 would give 3599 and stops at
    // 3600. The record buttons stop there too, and then stand 315 apart instead of 375.
    struct Case {
        int width;
        int column;
        int first, previous, next, last;
    } cases[] = {
        {4609, 3600, 3600, 3915, 4230, 4545}, {4610, 3600, 3600, 3915, 4230, 4545},
        {4700, 3690, 3600, 3915, 4230, 4545}, {5019, 4009, 3600, 3915, 4230, 4545},
        {5020, 4010, 3600, 3915, 4230, 4545}, {6000, 4990, 4400, 4775, 5150, 5525},
        {1000, 3600, 3600, 3915, 4230, 4545},
    };
    for (const Case& c : cases) {
        ControlPlaces p = designedPlaces();
        layoutMainWindow(c.width, 7000, p);
        EXPECT_EQ(p.at(u"cmdNew").left, c.column) << c.width;
        EXPECT_EQ(p.at(u"cmdFirst").left, c.first) << c.width;
        EXPECT_EQ(p.at(u"cmdPrevious").left, c.previous) << c.width;
        EXPECT_EQ(p.at(u"cmdNext").left, c.next) << c.width;
        EXPECT_EQ(p.at(u"cmdLast").left, c.last) << c.width;
        EXPECT_EQ(p.at(u"txtNote").width, c.column - 1100) << c.width;
    }
}

TEST(MainWindowLayout, AVeryLowWindowKeepsBothBoxesOneTwipHigh)
{
    // At 2000 the note box still gets 0.6 * 500 = 300 twips, so its height has only a lower bound
    // here, while the log has no room left.
    for (int height : {0, 500, 1500, 2000}) {
        ControlPlaces p = designedPlaces();
        layoutMainWindow(10000, height, p);
        EXPECT_GE(p.at(u"txtNote").height, 1) << height;
        EXPECT_EQ(p.at(u"txtLog").height, 1) << height;
        EXPECT_GE(p.at(u"txtLog").top, 0) << height;
    }
    ControlPlaces p = designedPlaces();
    layoutMainWindow(10000, 0, p);
    EXPECT_EQ(p.at(u"txtNote").height, 1);
    EXPECT_EQ(p.at(u"lblEntryDate").top, 1440 + 1 + 30);
}

TEST(MainWindowLayout, TheDefinitionBoxTakesSixTenthsRoundedToTheNearestTwip)
{
    // Its height is 0.6 * (H - 1440 - 60): fractions of .2, .4, .6 and .8 occur.
    struct Case {
        // 1503 leaves 3 twips, and 1.8 becomes 2 where cutting off would give 1; 1504 gives 2.4,
        // which becomes 2 where rounding up would give 3.
        int height;
        int noteHeight;
    } cases[] = {{1501, 1}, {1502, 1}, {1503, 2}, {1504, 2}, {1507, 4}, {1509, 5}, {7000, 3300}};
    for (const Case& c : cases) {
        ControlPlaces p = designedPlaces();
        layoutMainWindow(10000, c.height, p);
        EXPECT_EQ(p.at(u"txtNote").height, c.noteHeight) << c.height;
    }
}

TEST(MainWindowLayout, RunningTwiceGivesTheSamePlaces)
{
    ControlPlaces once = designedPlaces();
    // A position computed from an earlier result instead of from the size could drift on the
    // second pass.
    layoutMainWindow(12345, 8765, once);
    ControlPlaces twice = once;
    layoutMainWindow(12345, 8765, twice);
    for (const ControlDesign& c : mainWindowControls())
        EXPECT_EQ(once.at(QString::fromLatin1(c.name)), twice.at(QString::fromLatin1(c.name)))
            << c.name;
}

} // namespace
