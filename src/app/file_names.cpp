/*
 * Cuts a database path down to its bare name by text search alone, without looking at the disk.
 */
#include "file_names.h"

#include "import/dl_scanner.h"

namespace dexil {

QString baseName(const QString& path)
{
    const QString bare = path.trimmed();
    const qsizetype lastSeparator =
        std::max(bare.lastIndexOf(QLatin1Char('/')), bare.lastIndexOf(QLatin1Char('\\')));
    // Without a separator this is mid(0), the whole text.
    const QString name = bare.mid(lastSeparator + 1);
    const qsizetype dot = findChar(name, u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace dexil
