/*
 * Returns fixed English report sentences, one with a count filled in.
 */
#include "publish_marks.h"

namespace dexil {

QString markedToPublishNote()
{
    return QStringLiteral("They are marked to be published.");
}

QString markedToPublishSummary(qint64 count)
{
    // %1 ignores the locale's digit grouping: 12000 gives "Marked 12000 records".
    return QStringLiteral("Marked %1 records to be published.").arg(count);
}

} // namespace dexil
