#pragma once

#include <QString>
#include <sqlite3.h>

namespace dexil::detail {

// Opens a glossary file with sqlite3_open_v2 and `flags`: by its absolute
// name, never as a URI, and with the file's own SQL (triggers, views,
// rules, generated columns) kept from running anything unsafe. For every
// connection to a glossary: the store's, a copy's, and a reader's of its
// own such as Find's. Returns SQLite's result code; `*db` is to be closed
// whatever it is.
int openGlossaryFile(const QString& path, int flags, sqlite3** db);

} // namespace dexil::detail
