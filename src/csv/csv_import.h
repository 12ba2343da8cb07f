#pragma once

#include "csv_reader.h"
#include "platform/dexil_error.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dexil {

class Database;
class RecordSet;

// A row that was not stored, or stored rows that were undone, and why.
struct CsvProblem {
    qint64 line = 0;
    QString text;        // the end of a sentence after "Line N: "
    qint64 lastLine = 0; // for stored rows undone together: the last one's line
    friend bool operator==(const CsvProblem&, const CsvProblem&) = default;
};

// What one CSV import did.
struct CsvImportResult {
    qint64 stored = 0; // the records really stored
    std::vector<CsvProblem> problems;
    std::optional<DexilError> fileError;    // the file or its header: nothing was stored
    std::optional<DexilError> storeFailure; // the store failed for good part way through
    // The header has no PubFlag column: the records are stored with PubFlag
    // 0, to be published.
    bool markedToPublish = false;

    // "Imported N records.", and markedToPublishNote() after it when
    // records were stored so marked.
    QString summary() const;
    // "Line N: ..." for each problem, then the failure that stopped the import.
    QStringList problemLines() const;
    // What the message window shows: the file error, or the summary and the
    // problems (the first hundred of them, and how many more there are).
    QString message() const;
    bool complete() const { return !fileError && !storeFailure && problems.empty(); }
};

// Reads the CSV text of `source` into new records through `noteSet`. The
// first record is the header: each of its columns names a field of the
// glossary, in any order; a column the header lacks, and an empty field,
// leave the record's field empty (unwritten, as the definition-list import
// leaves the fields it does not fill), except that a header without PubFlag
// stores every record with PubFlag 0, to be published. Dates are read as
// csvValue reads them. A header with an unknown or repeated name stores nothing. A
// row that cannot be stored whole (more fields than the header, a term too long, a flag or date
// that is not one, a quote not closed) stores none of itself and is named by its line; the rows
// around it are stored. A blank line is no row. The records go into one transaction committed at
// least every `batchMs` milliseconds and at the end, so a crash loses at
// most the last batch. A failure of the file or the disk ends the import:
// the open batch is dropped and named, the batches before it kept.
CsvImportResult importCsv(ByteSource& source, Database& database, RecordSet& noteSet,
                          qint64 batchMs = 250);

// The same from the regular file at `path`.
CsvImportResult importCsvFile(const QString& path, Database& database, RecordSet& noteSet);

} // namespace dexil
