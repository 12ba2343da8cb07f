#pragma once

#include "import/definition_import.h"
#include "web_page.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dexil {

class Clock;
class Database;
class RecordSet;

// What importing a web page did, or, in a dry run, would do.
struct WebImportResult {
    bool dryRun = false;
    // The records stored (or, in a dry run, that would be), the entries
    // not stored (an empty term, a term too long, a record the store
    // refused), batches undone and failures: as the definition-list import
    // reports them. A page with no definition list is a fileError.
    ImportResult import;
    // Terms that were in the glossary already, or earlier on the page, and
    // were stored once more, as the definition-list import stores them.
    std::vector<QString> alreadyPresent;
    // A dry run: the entries that would be stored, in order.
    std::vector<PageEntry> wouldStore;
    std::optional<QString> encodingNote;

    // "Imported N records." and, when records were stored, that they are
    // marked to be published; in a dry run, "Would import N records."
    QString summary() const;
    // The skipped entries, the terms already present, the encoding note and a failure.
    QStringList problems() const;
    // What the message window shows: the file error, or the summary and the problems.
    QString message() const;
    // Nothing was skipped, undone or failed (terms already present are stored).
    bool complete() const { return import.complete(); }
};

// Reads every definition list of the page at `path` (see
// readDefinitionLists) into new records of the glossary through `noteSet`,
// as the definition-list import stores them (GlossarySink): marked new,
// dated now, expiring after `defExpDays` days; and marked to be published
// (PubFlag 0), as a page says nothing of publishing. An entry with an empty term
// is not stored. The page must be a regular file.
WebImportResult importWebPage(const QString& path, Database& database, RecordSet& noteSet,
                              const Clock& clock, int defExpDays,
                              const GlossarySink::CommitObserver& onCommit = {});

// What importWebPage would store, from the same page and glossary, writing nothing.
WebImportResult previewWebPage(const QString& path, RecordSet& noteSet);

} // namespace dexil
