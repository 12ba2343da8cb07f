#pragma once

#include <QString>

namespace dexil {

// The 1-based position of the first occurrence of the one-character text
// `character` in `text`, or 0.
qsizetype Find_Char(const QString& text, const QString& character);

// The base name of a database file, used as the default name of its
// published page: the last path component (after "/" or "\") of the path
// without the blanks around it, up to its first dot. A name without a dot is
// returned whole. "C:\GLOSS\TERMS.MDB" gives "TERMS", "/home/a.b/terms.mdb"
// gives "terms".
QString Base_Name(const QString& path);

} // namespace dexil
