#pragma once

#include <QString>

namespace dexil {

// What the reports say of records marked to be published (PubFlag 0): the
// line an import adds when it stored its records so marked, and what
// Database::markUnreviewedToPublish reports.
QString markedToPublishNote();
// "Marked N records to be published."
QString markedToPublishSummary(qint64 count);

} // namespace dexil
