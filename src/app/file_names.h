#pragma once

#include <QString>

namespace dexil {

// The base name of a database file, used as the default name of its
// published page: the last path component (after "/" or "\") of the path
// without the blanks around it, up to its first dot. A name without a dot is
// returned whole. "C:\GLOSS\TERMS.MDB" gives "TERMS", "/home/a.b/terms.mdb"
// gives "terms".
QString baseName(const QString& path);

} // namespace dexil
