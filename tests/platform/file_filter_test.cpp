/*
 * Runs one table of cases through the function that turns a bar-separated file dialog filter into
 * the list of name filters Qt expects. The cases cover how patterns are added to descriptions, how
 * "*.*" becomes "*", and what happens to incomplete, repeated and empty entries.
 */
#include "platform/file_filter.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace dexil {
namespace {

struct FilterCase {
    const char* description;
    QString pipeFilter;
    QStringList expected;
};

TEST(QtNameFilters, TurnsPipeFiltersIntoQtFilters)
{
    // An empty list is the expected answer when no entry has a pattern, be the input empty, blanks
    // or just bars.
    const FilterCase cases[] = {
        {"the glossary filter",
         "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*",
         {"Glossary (*.mdb)", "*.dbf (*.dbf)", "All (*)"}},
        {"the import filter",
         "HTML (*.htm)|*.htm|Text (*.txt)|*.txt|All|*.*",
         {"HTML (*.htm)", "Text (*.txt)", "All (*)"}},
        {"a description without its patterns gets them",
         "Glossaries|*.mdb",
         {"Glossaries (*.mdb)"}},
        {"several patterns are separated by blanks",
         "Web pages|*.htm;*.html",
         {"Web pages (*.htm *.html)"}},
        {"blanks around patterns do not count",
         "Web pages| *.htm ; *.html ;",
         {"Web pages (*.htm *.html)"}},
        {"a description ending in its own patterns keeps them once",
         "Web pages (*.htm;*.html)|*.htm;*.html",
         {"Web pages (*.htm *.html)"}},
        {"\"*.*\" in the description is converted as well",
         "All files (*.*)|*.*",
         {"All files (*)"}},
        {"a description ending in other brackets keeps them",
         "Access (Jet)|*.mdb",
         {"Access (Jet) (*.mdb)"}},
        {"\"*.*\" among other patterns", "Any|*.txt;*.*", {"Any (*.txt *)"}},
        {"an empty description shows the patterns", "|*.txt", {"*.txt (*.txt)"}},
        {"a pair without a pattern is left out", "Nothing||Text|*.txt", {"Text (*.txt)"}},
        {"a pattern of only separators is left out", "Nothing| ; |Text|*.txt", {"Text (*.txt)"}},
        {"a last pattern without a description is kept",
         "Text|*.txt|*.htm",
         {"Text (*.txt)", "*.htm (*.htm)"}},
        {"a last description without a pattern is left out",
         "Text|*.txt|Web pages",
         {"Text (*.txt)"}},
        {"a lone pattern", "*.*", {"*.* (*)"}},
        {"the same filter twice is listed once", "All|*.*|All|*.*", {"All (*)"}},
        {"an empty filter shows every file", "", {}},
        {"a filter of blanks shows every file", "   ", {}},
        {"a filter of bars shows every file", "|||", {}},
    };
    for (const FilterCase& c : cases) {
        // Adds the description to a failure's message, since all cases share the one comparison
        // below.
        SCOPED_TRACE(c.description);
        EXPECT_EQ(qtNameFilters(c.pipeFilter), c.expected);
    }
}

} // namespace
} // namespace dexil
