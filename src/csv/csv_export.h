#pragma once

#include "platform/dexil_error.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace dexil {

class Database;

// Writes every record of the glossary to the CSV file at `path`: a header of
// the nine field names, then one row a record, in the order of the sorted
// term list (by ShortDesc, then as stored), so a glossary always gives the
// same bytes. The records are read once, in the table's own order, however
// large the glossary. UTF-8 after a byte-order mark (which spreadsheet
// programs need to read it as UTF-8), CR LF line ends. The file is
// written beside its place and put there whole; a failure leaves the old
// one as it was. Refused: the glossary itself, and what an output must
// never replace (a folder, a FIFO, a device, a socket, a link that leads
// nowhere, a SQLite database).
//
// A value the glossary holds in a form that is not its field's (a text where
// a date belongs, say, written by another program) cannot be written as that
// field: it is written empty and named in the report, and the export goes
// on, so one odd record does not stop it.
struct CsvExportReport {
    qint64 exported = 0;    // the records written
    QStringList unreadable; // "\"term\": why", one for each value written empty
};
// How the export puts the rows in order; the same bytes either way. By
// size: while it reads, for a glossary whose rows fit memory, by the term
// index's order first for a larger one.
enum class CsvExportOrdering { BySize, WhileReading, ByRanks };
std::optional<DexilError> exportCsvFile(const QString& path, const Database& database,
                                        CsvExportReport* report = nullptr,
                                        CsvExportOrdering ordering = CsvExportOrdering::BySize);

} // namespace dexil
