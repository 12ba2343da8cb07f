#pragma once

#include "platform/dexil_error.h"

#include <QString>
#include <optional>

namespace dexil {

class Database;

// Writes every record of the glossary to the CSV file at `path`: a header of
// the nine field names, then one row a record, in the order of the sorted
// term list (by ShortDesc, then as stored), so a glossary always gives the
// same bytes. UTF-8 without a byte-order mark, CR LF line ends. The file is
// written beside its place and put there whole; a failure leaves the old
// one as it was. Refused: the glossary itself, and what an output must
// never replace (a folder, a FIFO, a device, a socket, a link that leads
// nowhere, a SQLite database). `exported`, when given, receives the number
// of records written.
std::optional<DexilError> exportCsvFile(const QString& path, const Database& database,
                                        qint64* exported = nullptr);

} // namespace dexil
