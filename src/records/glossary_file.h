#pragma once

#include "platform/dexil_error.h"

#include <QString>
#include <sqlite3.h>

namespace dexil::detail {

// The checks that tell a glossary file from any other file, and their
// texts, shared by opening a glossary and copying one. Internal to the
// records module.

// Looks at the name before SQLite opens it: nothing of that name throws
// FileNotFound, a folder NotAGlossary ("\"x\" is a folder, not `notA`.").
void checkGlossaryName(const QString& path, const QString& notA, const QString& source);

// Whether the open database has the glossary table, TPNote in any letter
// case, with SQLite's result code of looking: SQLITE_ROW or SQLITE_DONE
// when it was looked at.
struct TableLookup {
    int rc;
    bool found;
};
TableLookup findGlossaryTable(sqlite3* db);

// A database without the glossary table.
DexilError noGlossaryTable(const QString& path, const QString& source);

// The text of a file SQLite finds damaged or not a database.
QString damagedText(const QString& path);

// Whether the file of the open database is shorter than the pages its
// SQLite header promises, as a copy cut short is.
bool cutShort(sqlite3* db);

// Whether the file of the open database is a Microsoft Access (Jet or ACE)
// database.
bool isAccessDatabase(sqlite3* db);

} // namespace dexil::detail
