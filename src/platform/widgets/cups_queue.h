#pragma once

#include <QString>

namespace dexil {

// Hands a finished document to a CUPS queue of the server the environment
// names (CUPS_SERVER, else the local scheduler) and says whether the queue
// took it. True with the job's number in `jobId`; false with CUPS's reason in
// `errorText` (a queue that rejects jobs, a missing queue, no scheduler),
// followed by the message the queue's administrator left, when there is one.
bool submitToCups(const QString& queue, const QString& file, const QString& title, int* jobId,
                  QString* errorText);

} // namespace dexil
