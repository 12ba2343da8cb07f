/*
 * Turns colour names into "#" texts and supplies the two lists of names. The lookup walks the
 * table's rows from the top and returns the text of the row whose name is equal, so its result
 * keeps the letter case of the digits as the row has them. The names offered for picking are a
 * list of their own, not taken from the table; each is spelled exactly as a row is, and one that
 * was not would quietly show as light grey.
 */
#include "colour_names.h"

#include <array>

namespace dexil {

namespace {

struct ColourRow {
    const char16_t* name;
    const char16_t* text;
};

// The row count is part of the type: a new row needs 58 raised, or the table does not compile. A
// count above the number of rows would leave rows with null names at the end.
constexpr std::array<ColourRow, 58> Table = {{
    {u"aquamarine", u"#70db93"},
    {u"baker's chocolate", u"#5c3317"},
    {u"black", u"#000000"},
    {u"blue", u"#0000FF"},
    {u"blue violet", u"#9f5f9f"},
    {u"brass", u"#b5a642"},
    {u"bright gold", u"#d9d919"},
    {u"brown", u"#a62a2a"},
    {u"bronze", u"#8c7853"},
    {u"bronze2", u"#a67d3d"},
    {u"cadet blue", u"#5f9f9f"},
    {u"cool copper", u"#d98719"},
    {u"copper", u"#b87333"},
    {u"coral", u"#ff7f00"},
    {u"corn flower blue", u"#42426f"},
    {u"cyan", u"#00ffff"},
    {u"dark brown", u"#5c4033"},
    {u"dark green", u"#2f4f2f"},
    {u"dark green copper", u"#4a766e"},
    {u"dark olive green", u"#4f4f2f"},
    {u"dark orchid", u"#9932cd"},
    {u"dark purple", u"#871f78"},
    {u"dark slate blue", u"#6b238e"},
    {u"dark slate gray", u"#2f4f4f"},
    {u"dark tan", u"#97694f"},
    {u"dark turquoise", u"#7093db"},
    {u"dark wood", u"#855e42"},
    {u"dim gray", u"#545454"},
    {u"dusty rose", u"#856363"},
    {u"feldspar", u"#d19275"},
    {u"firebrick", u"#8e2323"},
    {u"forest green", u"#238e23"},
    {u"gold", u"#cd7f32"},
    {u"gray", u"#808080"},
    {u"green", u"#008000"},
    {u"hunter green", u"#215e21"},
    {u"indian red", u"#4e2f2f"},
    {u"khaki", u"#9f9f5f"},
    {u"light blue", u"#c0d9d9"},
    {u"lightgray", u"#d3d3d3"},
    {u"light steel blue", u"#8f8fbd"},
    {u"limegreen", u"#32cd32"},
    {u"magenta", u"#ff00ff"},
    {u"mandarin orange", u"#e47833"},
    {u"maroon", u"#8e236b"},
    {u"orchid", u"#db70db"},
    {u"pink", u"#bc8f8f"},
    {u"plum", u"#eaadea"},
    {u"red", u"#FF0000"},
    {u"rich blue", u"#5959ab"},
    {u"salmon", u"#6f4242"},
    {u"sea green", u"#238e68"},
    {u"semi sweet chocolate", u"#6b4226"},
    {u"silver", u"#e6e8fa"},
    {u"skyblue", u"#87CEEB"},
    {u"teal", u"#008080"},
    {u"white", u"#FFFFFF"},
    {u"yellow", u"#FFFF00"},
}};

constexpr const char16_t* LightGray = u"#d3d3d3";

} // namespace

QString htmlColorHex(QStringView name)
{
    for (const ColourRow& row : Table) {
        if (name == QStringView(row.name))
            return QString::fromUtf16(row.text);
    }
    return QString::fromUtf16(LightGray);
}

const QStringList& colorListNames()
{
    // Built at the first call and kept for the rest of the program, so the reference returned
    // stays valid.
    static const QStringList names = {"lightgray", "gray",  "blue",    "yellow", "red",
                                      "black",     "white", "skyblue", "teal",   "green"};
    return names;
}

QStringList colorTableNames()
{
    QStringList names;
    for (const ColourRow& row : Table)
        names << QString::fromUtf16(row.name);
    return names;
}

} // namespace dexil
