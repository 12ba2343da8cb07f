#pragma once

#include "platform/dexil_error.h"
#include "records/record_store.h"
#include "text_lines.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace dexil {

class Clock;
class Database;
class RecordSet;

// Where the import stores its entries.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Stores one entry. Returns std::nullopt when it is stored, or the reason
    // this one entry could not be (the work goes on with the next). Throws
    // DexilError when nothing more can be stored.
    virtual std::optional<QString> store(const QString& term, const QString& definition) = 0;
};

// One entry of a definition list, made ready to be stored: its term, and its
// record with the fields converted for writing, or the reason the record
// cannot be stored.
struct ImportEntry {
    QString term;
    NewRecord record;
    std::optional<DexilError> refusal;
};

struct SkippedEntry {
    QString term;
    QString reason;
    friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};

// Records that were stored and then undone together: their batch was
// rolled back by a rule of the table when the term `cause` was refused, or
// (with no cause) dropped when the import stopped or its commit failed.
struct UndoneBatch {
    qint64 records = 0;
    QString firstTerm;
    QString lastTerm;
    std::optional<QString> cause;
    friend bool operator==(const UndoneBatch&, const UndoneBatch&) = default;
};

// What one import did.
struct ImportResult {
    qint64 stored = 0; // the records really stored
    std::vector<SkippedEntry> skipped;
    std::vector<UndoneBatch> undone;
    std::optional<DexilError> fileError;    // the file could not be read: nothing was stored
    std::optional<DexilError> storeFailure; // the store failed for good part way through

    // "Imported N records."
    QString summary() const;
    // One line for each skipped entry and for a failure.
    QStringList problems() const;
    // What the message window shows: the file error, or the summary and the problems.
    QString message() const;
    bool complete() const
    {
        return !fileError && !storeFailure && skipped.empty() && undone.empty();
    }
};

// The line loop of the import: every "DT" entry of a definition list read
// from `lines` is handed to `sink`. The term ends at the "DD" on the
// "DT" line; the definition ends at the next "DT", its lines joined by one
// blank. The last definition also ends at a "/DL" tag (not kept) or at the
// end of the lines; nothing after that "/DL" is read. A term whose "DD" is
// not on its line takes the rest of the line, and its definition starts on
// the next line. A "/DL" as the last tag of a line with no entry ends the
// import as well.
ImportResult importDefinitions(LineSource& lines, RecordSink& sink);

// Stores entries as new glossary records: ShortDesc, Note830, NewFlag yes,
// EntryDate now and ExpireDate now plus `defExpDays` days (now read when a
// batch starts, so within a batch's time of the record). The records go
// into one transaction that is committed at least every `batchMs`
// milliseconds and by finish(). A record SQLite refuses is undone alone by
// its own INSERT, so a failing record loses only itself, and a crash loses
// at most the last batch. A rule of the table may roll the whole batch back
// with a refused record (ON CONFLICT ROLLBACK, RAISE(ROLLBACK)): its records
// are counted out and listed in undone(), and the next record starts a new
// batch. A failure of the file or the disk (full, locked, read-only,
// damaged) ends the import: the open batch is dropped, listed, and the
// failure thrown.
class GlossarySink final : public RecordSink {
public:
    static constexpr qint64 DefaultBatchMs = 250;

    GlossarySink(Database& database, RecordSet& noteSet, const Clock& clock, int defExpDays,
                 qint64 batchMs = DefaultBatchMs);
    ~GlossarySink() override;
    GlossarySink(const GlossarySink&) = delete;
    GlossarySink& operator=(const GlossarySink&) = delete;

    std::optional<QString> store(const QString& term, const QString& definition) override;
    // An entry made ready by prepare() (on any thread), stored as store() would.
    static ImportEntry prepare(const QString& term, const QString& definition);
    std::optional<QString> store(ImportEntry& entry);
    // Stores `count` records of `texts` from `first`, which have a term and
    // a definition each (NewTexts of ShortDesc and Note830), with one
    // INSERT, as store() would one by one, when the glossary takes them so
    // (RecordSet::addNewTogether). False, with none of them stored, when
    // they are for store() one by one instead. `term(i)` names the i-th of
    // them as the list wrote it.
    bool storeTogether(const NewTexts& texts, qsizetype first, qsizetype count,
                       const std::function<QString(qsizetype)>& term);
    // Commits the open batch; a commit that fails is rolled back and thrown.
    void finish();
    // The records stored in committed batches.
    qint64 committed() const { return committed_; }
    // The batches that were stored and then undone, in order.
    const std::vector<UndoneBatch>& undone() const { return undone_; }
    // Called after each commit with the records committed so far.
    using CommitObserver = std::function<void(qint64 committed)>;
    void setCommitObserver(CommitObserver observer) { onCommit_ = std::move(observer); }
    // Stores the records from now on with PubFlag 0, to be published, for an
    // import of entries written elsewhere (a web page); the definition list
    // written for Dexil leaves it empty.
    void markToPublish();

private:
    Database& database_;
    RecordSet& noteSet_;
    const Clock& clock_;
    int defExpDays_;
    qint64 batchMs_;
    bool inBatch_ = false;
    qint64 inBatchCount_ = 0;
    qint64 committed_ = 0;
    QString batchFirst_;
    QString batchLast_;
    std::vector<UndoneBatch> undone_;
    QElapsedTimer batchTimer_;
    // The fields every record of the open batch shares: NewFlag, the entry
    // and expiry dates, and PubFlag when it is set.
    NewRecord dates_;
    bool markToPublish_ = false;
    CommitObserver onCommit_;

    // Opens a batch when none is open.
    void beginBatch();
    // Counts the open batch out as undone; `cause` is the refused term that
    // made SQLite roll it back, none when it was dropped.
    void loseBatch(const std::optional<QString>& cause);
};

// Reads the definition list in the file at `path` into new records of the
// glossary through `noteSet` (see GlossarySink). The file is read a block
// at a time (see FileLines). A file that cannot be read, is not a regular
// file, is empty or has a line too long stores nothing and says so in the
// result; one that cannot be read further part way through stops the
// import there (storeFailure), the records before it kept.
// `onCommit`, when set, hears of each committed batch.
ImportResult importDefinitionFile(const QString& path, Database& database, RecordSet& noteSet,
                                  const Clock& clock, int defExpDays,
                                  const GlossarySink::CommitObserver& onCommit = {});

} // namespace dexil
