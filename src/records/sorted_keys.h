#pragma once

#include "fields.h"

#include <QtGlobal>
#include <vector>

namespace dexil::detail {

class SqliteConnection;

// The keys of every record in the order of the short fields given, as
// "ORDER BY ifnull(field, '') COLLATE GLOSSARY, ..., rowid" gives them (a
// flag without ifnull). The fields are read in the table's own order and
// sorted here: SQLite's own sort calls the collation for every comparison,
// while a field with few distinct values (a category) is compared here by
// its rank among them.
std::vector<qint64> sortedKeys(SqliteConnection& db, const std::vector<Field>& fields);

} // namespace dexil::detail
