/*
 * Holds the main window's designed controls as a fixed table and works out where they go when the
 * window changes size. The table is the starting point: designedPlaces copies its rectangles into
 * a ControlPlaces map keyed by control name, and layoutMainWindow then rewrites that map in place.
 * No widget is touched here, so the caller has to carry the resulting rectangles over to real
 * controls.
 */
#include "main_window_layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dexil {

namespace {

using K = ControlKind;

// Nearest whole number, halves to the even one.
int roundEven(double value)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; a whole number passes through
    // unchanged.
    return int(std::nearbyint(value));
}

} // namespace

const std::vector<ControlDesign>& mainWindowControls()
{
    // Built once, on the first call, so the returned reference stays good for the whole run. The
    // four numbers in braces are left, top, width and height. Fields left off the end of a row
    // take the defaults of ControlDesign, so a row that sets only rightAligned must still spell
    // out the 0, false, false before it. Row order is separate from tab order: txtRef comes first
    // but has tab index 35.
    static const std::vector<ControlDesign> controls = {
        {"txtRef", K::TextBox, "", {2325, 5175, 4815, 285}, 35, 40, true, true},
        {"cmdSort", K::Button, "Sort", {5325, 150, 765, 390}, 34, 0, true, true},
        {"chkNew", K::CheckBox, "Ne&w?", {3000, 1050, 840, 240}, 33},
        {"chkPubFlag", K::CheckBox, "Don't p&ublish", {1050, 1050, 1440, 240}, 32},
        {"txtEntryDate", K::TextBox, "", {2250, 3600, 1290, 315}, 26},
        {"txtExpDate", K::TextBox, "", {5850, 3600, 1290, 315}, 28},
        {"txtSubCat", K::TextBox, "", {5325, 1050, 1815, 315}, 7},
        {"txtCat", K::TextBox, "", {5325, 675, 1815, 315}, 5},
        {"cmdExit", K::Button, "E&xit", {7275, 3375, 750, 390}, 22},
        {"cmdHelp", K::Button, "&Help", {7275, 2925, 750, 390}, 21},
        {"cmdDelete", K::Button, "&Delete", {7275, 1575, 750, 390}, 18},
        {"cmdPrint", K::Button, "&Print", {7275, 2475, 750, 390}, 20},
        {"cmdNew", K::Button, "&New", {7275, 675, 750, 390}, 16},
        {"cmdFirst", K::Button, "&1", {6675, 0, 315, 315}, 12},
        {"cmdPrevious", K::Button, "&B", {7050, 0, 315, 315}, 13},
        {"cmdNext", K::Button, "&O", {7425, 0, 315, 315}, 14},
        {"cmdLast", K::Button, "&L", {7800, 0, 315, 315}, 15},
        {"txtLog", K::MultiLineTextBox, "", {1050, 4050, 6105, 1005}, 11},
        {"txtSDesc", K::TextBox, "", {1050, 675, 2715, 315}, 3, 50},
        {"txtKey", K::TextBox, "", {6600, 5625, 2040, 315}, 1, 20, true},
        {"txtNote", K::MultiLineTextBox, "", {1050, 1440, 6090, 2055}, 9},
        {"cmdCancel", K::Button, "C&ancel", {7275, 2025, 750, 375}, 19},
        {"cmdUpdate", K::Button, "&Save", {7275, 1125, 750, 375}, 17},
        {"lblRef", K::Label, "Reference:", {1050, 5175, 1215, 240}, 36, 0, true, true},
        {"lblreccount", K::Label, "0 records", {1050, 300, 810, 195}, 31},
        {"Label1", K::Label, "Hit ^RTN to insert a line.", {150, 1875, 840, 1140}, 30},
        {"lblDate", K::Label, "Label4", {0, 75, 585, 195}, 29},
        {"lblEntryDate", K::Label, "Entr&y Date:", {1050, 3600, 1065, 240}, 25},
        {"lblExpDate", K::Label, "Exp&ires on:", {4650, 3600, 1065, 240}, 27},
        {"lblNext", K::Label, " ->", {7500, 375, 240, 240}, 23},
        {"lblPrevious", K::Label, "<-", {7125, 375, 240, 240}, 24},
        {"lblSubCat", K::Label, "Sub-cat&egory", {4125, 1050, 1215, 240}, 6},
        {"lblCat", K::Label, "&Category", {4125, 675, 1140, 240}, 4},
        {"lblDesc", K::Label, "Sho&rt Term", {0, 675, 990, 240}, 2},
        {"lblLog", K::Label, "&Other notes", {225, 4050, 720, 480}, 10, 0, false, false, true},
        {"lblNotes", K::Label, "Defini&tion", {150, 1500, 840, 270}, 8, 0, false, false, true},
        {"lblTradPart", K::Label, "Enter &key", {7575, 5250, 975, 255}, 0, 0, true, false, true},
    };
    return controls;
}

// An unknown name is added with an all-zero rectangle instead of failing. References handed out
// stay valid when more names are added, because a std::map does not move its elements;
// layoutMainWindow relies on this for the boxes it holds on to.
TwipsRect& ControlPlaces::operator[](QStringView name)
{
    // The map's std::less<> compares a QStringView with the keys directly, so a QString is built
    // only when a name is inserted.
    auto found = places_.find(name);
    if (found == places_.end())
        found = places_.emplace(name.toString(), TwipsRect()).first;
    return found->second;
}

// The read-only lookup cannot insert, so a missing name throws std::out_of_range with the name in
// its text.
const TwipsRect& ControlPlaces::at(QStringView name) const
{
    auto found = places_.find(name);
    if (found == places_.end())
        throw std::out_of_range("no control " + name.toString().toStdString());
    return found->second;
}

ControlPlaces designedPlaces()
{
    ControlPlaces places;
    for (const ControlDesign& control : mainWindowControls())
        places[QString::fromLatin1(control.name)] = control.place;
    return places;
}

// Expects the map to hold the entries of designedPlaces, since it reads widths, the note box's top
// and other values that it does not set itself. None of those inputs is overwritten, so the result
// depends only on the given size, not on earlier calls.
void layoutMainWindow(int width, int height, ControlPlaces& p)
{
    constexpr int MinColumn = 3600;
    constexpr int Gap = 60;
    const int right = width - 100;

    const int w1 = p[u"cmdFirst"].width;
    // Counts slots of button width plus Gap back from the right edge. At width 8700, right is 8600
    // and cmdFirst lands at 8600 - 4 * 375 = 7100. In a narrow window the minimums take over, each
    // one button width further on (3600, 3915, 4230, 4545), so the four buttons touch but keep
    // their order.
    const auto navLeft = [&](QStringView name, int slotsFromRight, int minimum) {
        const int w = p[name].width;
        p[name].left = std::max(right - slotsFromRight * (w + Gap), minimum);
    };
    navLeft(u"cmdFirst", 4, MinColumn);
    navLeft(u"cmdPrevious", 3, MinColumn + w1);
    p[u"lblPrevious"].left = p[u"cmdPrevious"].left;
    navLeft(u"cmdNext", 2, MinColumn + 2 * w1);
    p[u"lblNext"].left = p[u"cmdNext"].left;
    navLeft(u"cmdLast", 1, MinColumn + 3 * w1);

    // Width 8700 gives 8600 - 850 - 60 = 7690. The text boxes below take their width from this
    // column, so it must be known before them.
    const int column = std::max(right - 850 - Gap, MinColumn);
    for (QStringView name :
         {u"cmdCancel", u"cmdExit", u"cmdHelp", u"cmdNew", u"cmdPrint", u"cmdUpdate", u"cmdDelete"})
        p[name].left = column;

    TwipsRect& note = p[u"txtNote"];
    // At height 7000 with the box's top at 1440, 5500 twips are available and the box takes 3300
    // of them. The lower bounds of 1 keep the height positive in a very low window.
    const int available = std::max(height - note.top - Gap, 1);
    note.height = std::max(roundEven(available * 0.6), 1);
    note.width = column - 1100;

    const int dateRow = roundEven(note.top + note.height + 30);
    p[u"lblEntryDate"].top = dateRow;
    p[u"lblEntryDate"].left = note.left;
    p[u"txtEntryDate"].top = dateRow;
    p[u"txtEntryDate"].left = p[u"lblEntryDate"].left + p[u"lblEntryDate"].width + 10;
    p[u"lblExpDate"].top = dateRow;
    // The expiry pair is placed from the note box's right edge inwards, so it needs the new
    // note.width, while the entry pair starts at the left edge.
    p[u"lblExpDate"].left =
        note.left + note.width - p[u"txtExpDate"].width - p[u"lblExpDate"].width - 10;
    p[u"txtExpDate"].top = dateRow;
    p[u"txtExpDate"].left = note.left + note.width - p[u"txtExpDate"].width;

    TwipsRect& log = p[u"txtLog"];
    log.top = p[u"txtExpDate"].top + p[u"txtExpDate"].height + Gap;
    // Takes what is left under the date row, less Gap and a further 600. Continuing with height
    // 7000, the date row is at 4770, the log's top at 5145 and its height 1195.
    log.height = std::max(roundEven(height - log.top - Gap - 600), 1);
    log.width = std::max(roundEven(column - 1100), 1);

    p[u"lblLog"].top = log.top;
    p[u"lblNotes"].top = note.top;

    p[u"chkPubFlag"].left = p[u"txtSDesc"].left;
    p[u"chkNew"].left = p[u"chkPubFlag"].left + p[u"chkPubFlag"].width + 30;
}

} // namespace dexil
