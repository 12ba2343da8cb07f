/*
 * Checks baseName against a table of paths with either kind of slash.
 */
#include "app/file_names.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dexil;

namespace {

TEST(BaseName, TakesTheLastComponentUpToItsFirstDot)
{
    // In "  /tmp/terms.backup.mdb  " the blanks are dropped and the first dot ends the name,
    // giving "terms"; ".hidden.mdb" starts with its dot, so nothing is left.
    const std::pair<QString, QString> cases[] = {
        {"TERMS.MDB", "TERMS"},
        {"C:\\GLOSS\\TERMS.MDB", "TERMS"},
        {"C:\\A.B\\TERMS.MDB", "TERMS"},
        {"/home/ann/gloss.v2/terms.mdb", "terms"},
        {"  /tmp/terms.backup.mdb  ", "terms"},
        {"README", "README"},
        {"/srv/glossary", "glossary"},
        {".hidden.mdb", ""},
        {"", ""},
    };
    for (auto [path, expected] : cases) {
        EXPECT_EQ(baseName(path), expected) << path.toStdString();
    }
}

} // namespace
