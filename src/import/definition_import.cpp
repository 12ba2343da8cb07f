#include "definition_import.h"

#include "dl_scanner.h"
#include "entry_queue.h"
#include "file_lines.h"
#include "platform/clock.h"
#include "records/dates.h"
#include "records/import_failure.h"
#include "records/record_store.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace dexil {

QString ImportResult::summary() const
{
    return QStringLiteral("Imported %1 records.").arg(stored);
}

QStringList ImportResult::problems() const
{
    QStringList lines;
    qint64 notImported = qint64(skipped.size());
    for (const UndoneBatch& batch : undone)
        notImported += batch.records;
    if (notImported > 0)
        lines << QStringLiteral("Not imported, %1 records:").arg(notImported);
    for (const SkippedEntry& entry : skipped)
        lines << QStringLiteral("\"%1\": %2").arg(entry.term, entry.reason);
    for (const UndoneBatch& batch : undone) {
        const QString which = batch.records == 1
                                  ? QStringLiteral("\"%1\" (1 record)").arg(batch.firstTerm)
                                  : QStringLiteral("\"%1\" to \"%2\" (%3 records)")
                                        .arg(batch.firstTerm, batch.lastTerm)
                                        .arg(batch.records);
        if (!batch.cause)
            lines << QStringLiteral("%1: stored, then undone when the import stopped.").arg(which);
        else
            lines << QStringLiteral("%1: stored, then undone by a rule of the glossary table "
                                    "that rolled back their batch when \"%2\" was refused.")
                         .arg(which, *batch.cause);
    }
    if (storeFailure)
        lines << QStringLiteral("The import stopped: %1").arg(storeFailure->text());
    return lines;
}

QString ImportResult::message() const
{
    if (fileError)
        return fileError->text();
    return (QStringList{summary()} + problems()).join(u'\n');
}

namespace {

constexpr QStringView Dt = u"DT";
constexpr QStringView Dd = u"DD";
constexpr QStringView EndOfList = u"/DL";

void storeEntry(RecordSink& sink, const QString& term, const QString& definition,
                ImportResult& result)
{
    if (std::optional<QString> refused = sink.store(term, definition))
        result.skipped.push_back({term, *refused});
    else
        ++result.stored;
}

// The entries from the "DT" tag before `pos` on: each "DT" that ends a
// definition starts the next entry. Runs to the end of the list.
void readEntries(LineSource& lines, QString& line, qsizetype pos, RecordSink& sink,
                 ImportResult& result)
{
    for (;;) {
        QString term;
        QString definition;
        const int termEnd = collectText(pos, line, term, {Dd, EndOfList});
        if (termEnd == 1) {
            storeEntry(sink, term, definition, result);
            return;
        }
        if (termEnd < 0) {
            // No "DD" on the line: the term took the rest of it, and the
            // definition starts on the next line rather than repeating it.
            if (!lines.next(line)) {
                storeEntry(sink, term, definition, result);
                return;
            }
            pos = 1;
        }
        int end = collectText(pos, line, definition, {Dt, EndOfList});
        while (end < 0) {
            if (!lines.next(line)) {
                storeEntry(sink, term, definition, result);
                return;
            }
            definition += u' ';
            pos = 1;
            end = collectText(pos, line, definition, {Dt, EndOfList});
        }
        storeEntry(sink, term, definition, result);
        if (end == 1)
            return;
    }
}

} // namespace

ImportResult importDefinitions(LineSource& lines, RecordSink& sink)
{
    ImportResult result;
    QString line;
    try {
        while (lines.next(line)) {
            QString lastTag;
            qsizetype pos = 1;
            for (;;) {
                // A "<" with no ">" after it on the line is no tag, and
                // neither is any later one.
                const qsizetype open = findChar(line, u'<', pos - 1);
                if (open < 0 || findChar(line, u'>', open) < 0)
                    break;
                pos = open + 1;
                const QString tag = GetTag(pos, line).name;
                lastTag = tag;
                if (isTag(tag, Dt)) {
                    readEntries(lines, line, pos, sink, result);
                    return result;
                }
            }
            if (isTag(lastTag, EndOfList))
                break;
        }
    } catch (const DexilError& error) {
        result.storeFailure = error;
    }
    return result;
}

GlossarySink::GlossarySink(Database& database, RecordSet& noteSet, const Clock& clock,
                           int defExpDays, qint64 batchMs)
    : database_(database), noteSet_(noteSet), clock_(clock), defExpDays_(defExpDays),
      batchMs_(batchMs)
{
}

GlossarySink::~GlossarySink()
{
    // What was stored is kept even when the import ends by an exception.
    try {
        finish();
    } catch (const DexilError&) {
    }
}

ImportEntry GlossarySink::prepare(const QString& term, const QString& definition)
{
    ImportEntry entry;
    entry.term = term;
    try {
        entry.record.set(Field::ShortDesc, term);
        entry.record.set(Field::Note830, definition);
        entry.record.set(Field::NewFlag, true);
    } catch (const DexilError& error) {
        entry.refusal = error;
    }
    return entry;
}

std::optional<QString> GlossarySink::store(const QString& term, const QString& definition)
{
    ImportEntry entry = prepare(term, definition);
    return store(entry);
}

std::optional<QString> GlossarySink::store(ImportEntry& entry)
{
    const QString& term = entry.term;
    beginBatch();
    // A record that fails is refused before it is written (a term too
    // long) or by its own INSERT, which SQLite undoes alone: the records
    // around it in the batch stay, unless a rule of the table rolls the
    // whole batch back with it.
    try {
        if (entry.refusal)
            throw *entry.refusal;
        entry.record.take(Field::EntryDate, dates_);
        entry.record.take(Field::ExpireDate, dates_);
        noteSet_.addNew(entry.record);
    } catch (const DexilError& error) {
        noteSet_.cancel();
        bool inTransaction = false;
        try {
            inTransaction = database_.inTransaction();
        } catch (const DexilError&) {
        }
        if (!stopsTheImport(error)) {
            // A rule of the table that rolled the transaction back with this
            // record took the batch with it; the next record starts another.
            if (!inTransaction)
                loseBatch(term);
            return error.text();
        }
        // None of the open batch is stored, and it is not committed at the end.
        loseBatch(std::nullopt);
        if (inTransaction) {
            try {
                database_.rollbackTransaction();
            } catch (const DexilError&) {
            }
        }
        throw;
    }
    if (inBatchCount_ == 0)
        batchFirst_ = term;
    batchLast_ = term;
    ++inBatchCount_;
    if (batchTimer_.elapsed() >= batchMs_)
        finish();
    return std::nullopt;
}

void GlossarySink::beginBatch()
{
    if (inBatch_)
        return;
    database_.beginTransaction();
    inBatch_ = true;
    inBatchCount_ = 0;
    batchTimer_.start();
    // Read once a batch: reading the local time costs more than storing a record.
    const QDateTime now = clock_.now();
    dates_.set(Field::EntryDate, storedDate(now));
    dates_.set(Field::ExpireDate, storedDate(now.addDays(defExpDays_)));
}

bool GlossarySink::storeTogether(ImportEntry* entries, std::size_t count)
{
    if (count == 0)
        return false;
    std::vector<const NewRecord*> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].refusal)
            return false;
    }
    beginBatch();
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].record.take(Field::EntryDate, dates_);
        entries[i].record.take(Field::ExpireDate, dates_);
        records.push_back(&entries[i].record);
    }
    try {
        if (!noteSet_.addNewTogether(records))
            return false;
    } catch (const DexilError& error) {
        // SQLite rolled the transaction back: the open batch is lost.
        noteSet_.cancel();
        loseBatch(std::nullopt);
        if (stopsTheImport(error))
            throw;
        return false;
    }
    if (inBatchCount_ == 0)
        batchFirst_ = entries[0].term;
    batchLast_ = entries[count - 1].term;
    inBatchCount_ += qint64(count);
    if (batchTimer_.elapsed() >= batchMs_)
        finish();
    return true;
}

void GlossarySink::loseBatch(const std::optional<QString>& cause)
{
    if (inBatch_ && inBatchCount_ > 0)
        undone_.push_back({inBatchCount_, batchFirst_, batchLast_, cause});
    inBatch_ = false;
    inBatchCount_ = 0;
}

void GlossarySink::finish()
{
    if (!inBatch_)
        return;
    try {
        database_.commitTransaction();
    } catch (const DexilError&) {
        loseBatch(std::nullopt);
        try {
            database_.rollbackTransaction();
        } catch (const DexilError&) {
        }
        throw;
    }
    inBatch_ = false;
    committed_ += inBatchCount_;
    inBatchCount_ = 0;
    if (onCommit_)
        onCommit_(committed_);
}

namespace {

// The entries stored with one INSERT: enough to share the cost of running
// a statement, few enough that the statement stays small.
constexpr std::size_t StoredTogether = 32;

// Thrown on the reading thread when the storing side has stopped.
struct ReadingStopped {};

// The reading side of a file import: collects the entries into batches for
// the thread that stores them. Every entry is taken; whether it is stored
// is decided on the other side.
class QueuedSink final : public RecordSink {
public:
    static constexpr std::size_t BatchSize = 256;

    explicit QueuedSink(EntryQueue& queue) : queue_(queue) { batch_.reserve(BatchSize); }

    std::optional<QString> store(const QString& term, const QString& definition) override
    {
        // The records' fields are converted here, beside the reading, so
        // the storing thread only writes them.
        batch_.push_back(GlossarySink::prepare(term, definition));
        if (batch_.size() >= BatchSize)
            flush();
        return std::nullopt;
    }

    void flush()
    {
        if (batch_.empty())
            return;
        if (!queue_.push(std::move(batch_)))
            throw ReadingStopped{};
        batch_ = {};
        batch_.reserve(BatchSize);
    }

private:
    EntryQueue& queue_;
    EntryQueue::Batch batch_;
};

// Runs the line loop over `lines` on a thread of its own, feeding `queue`,
// and joins it when it goes out of scope, whatever ended the storing.
class EntryReader {
public:
    EntryReader(LineSource& lines, EntryQueue& queue)
        : queue_(queue), thread_([this, &lines] { run(lines); })
    {
    }
    ~EntryReader()
    {
        queue_.close();
        if (thread_.joinable())
            thread_.join();
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // After the queue is empty: rethrows what ended the reading thread, if
    // anything other than the end of the list did.
    void join()
    {
        thread_.join();
        thread_ = std::thread();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void run(LineSource& lines)
    {
        try {
            QueuedSink sink(queue_);
            importDefinitions(lines, sink);
            sink.flush();
        } catch (const ReadingStopped&) {
        } catch (...) {
            failure_ = std::current_exception();
        }
        queue_.finish();
    }

    EntryQueue& queue_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

ImportResult importDefinitionFile(const QString& path, Database& database, RecordSet& noteSet,
                                  const Clock& clock, int defExpDays,
                                  const GlossarySink::CommitObserver& onCommit)
{
    // Read a block at a time: the file may be far larger than memory.
    FileLines lines(path);
    if (lines.failure()) {
        ImportResult result;
        result.fileError = lines.failure();
        return result;
    }
    // New records fill pages one after the other: a small cache holds
    // what they need, and a million of them stay within a few megabytes.
    try {
        database.useSmallPageCache(true);
    } catch (const DexilError&) {
        // A glossary that cannot be asked fails again at its first record,
        // and that failure is the one reported.
    }
    struct LargeCacheAgain {
        Database& database;
        ~LargeCacheAgain()
        {
            try {
                database.useSmallPageCache(false);
            } catch (const DexilError&) {
                // A closed or failed glossary keeps no cache to size.
            }
        }
    } largeCacheAgain{database};
    GlossarySink sink(database, noteSet, clock, defExpDays);
    sink.setCommitObserver(onCommit);
    ImportResult result;
    {
        // Reading the list and storing it each take about half the work, so
        // the list is read on a second thread while this one stores.
        EntryQueue queue;
        EntryReader reader(lines, queue);
        try {
            EntryQueue::Batch batch;
            while (queue.pop(batch)) {
                // Runs of entries go in with one INSERT each where the
                // glossary takes them so; the others one by one.
                for (std::size_t at = 0; at < batch.size();) {
                    const std::size_t run = std::min(StoredTogether, batch.size() - at);
                    if (run == StoredTogether && sink.storeTogether(&batch[at], run)) {
                        result.stored += qint64(run);
                        at += run;
                        continue;
                    }
                    for (const std::size_t end = at + run; at < end; ++at) {
                        if (std::optional<QString> refused = sink.store(batch[at]))
                            result.skipped.push_back({batch[at].term, *refused});
                        else
                            ++result.stored;
                    }
                }
                queue.giveBack(std::move(batch));
                batch = {};
            }
            reader.join();
        } catch (const DexilError& error) {
            result.storeFailure = error;
        }
    }
    try {
        sink.finish();
    } catch (const DexilError& error) {
        if (!result.storeFailure)
            result.storeFailure = error;
    }
    // Only committed records are stored; the batches undone are counted out.
    result.stored = sink.committed();
    result.undone = sink.undone();
    return result;
}

} // namespace dexil
