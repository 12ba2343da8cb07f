#include "definition_import.h"

#include "dl_scanner.h"
#include "file_lines.h"
#include "list_scan.h"
#include "platform/batch_queue.h"
#include "platform/clock.h"
#include "platform/write_behind.h"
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

void storeEntry(RecordSink& sink, const QString& term, const QString& definition,
                ImportResult& result)
{
    if (std::optional<QString> refused = sink.store(term, definition))
        result.skipped.push_back({term, *refused});
    else
        ++result.stored;
}

} // namespace

ImportResult importDefinitions(LineSource& lines, RecordSink& sink)
{
    ImportResult result;
    QString line;
    const auto entry = [&](const QString& term, const QString& definition) {
        storeEntry(sink, term, definition, result);
    };
    try {
        listscan::readList<char16_t>(lines, line, entry);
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
    dates_.set(Field::NewFlag, true);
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
        if (markToPublish_)
            entry.record.take(Field::PubFlag, dates_);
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

void GlossarySink::markToPublish()
{
    markToPublish_ = true;
    dates_.set(Field::PubFlag, false);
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

bool GlossarySink::storeTogether(const NewTexts& texts, qsizetype first, qsizetype count,
                                 const std::function<QString(qsizetype)>& term)
{
    if (count <= 0)
        return false;
    beginBatch();
    try {
        if (!noteSet_.addNewTogether(dates_, texts, first, count))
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
        batchFirst_ = term(0);
    batchLast_ = term(count - 1);
    inBatchCount_ += count;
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
constexpr qsizetype StoredTogether = 32;

// Entries read from the list, made ready on the reading thread: the texts
// of those that can be stored, in UTF-8, and the others with the reason.
struct ListBlock {
    // The entries a block holds: the queue holds a few blocks, so the
    // reading runs ahead of the storing by some thousands of entries,
    // through a commit, in a few megabytes.
    static constexpr qsizetype Entries = 1024;

    struct Refused {
        qsizetype at; // among the block's entries
        QString term;
        DexilError error;
    };
    NewTexts texts{{Field::ShortDesc, Field::Note830}};
    qsizetype entries = 0;
    std::vector<Refused> refused; // in order
    // The terms that are not as they are stored (cut at a NUL), by entry.
    std::vector<std::pair<qsizetype, QString>> terms;

    // The term of entry `at`, which is the record `record` of texts.
    QString term(qsizetype at, qsizetype record) const
    {
        const auto named = std::lower_bound(terms.begin(), terms.end(), at,
                                            [](const std::pair<qsizetype, QString>& kept,
                                               qsizetype entry) { return kept.first < entry; });
        if (named != terms.end() && named->first == at)
            return named->second;
        return NewTexts::decode(texts.text(record, 0));
    }
};

using BlockQueue = BatchQueue<ListBlock>;

// Thrown on the reading thread when the storing side has stopped.
struct ReadingStopped {};

// The reading side of a file import: collects the entries into blocks for
// the thread that stores them. Every entry is taken; whether it is stored
// is decided on the other side.
class BlockSink {
public:
    explicit BlockSink(BlockQueue& queue) : queue_(queue) { block_.resize(1); }

    void add(const std::string& term, const std::string& definition)
    {
        ListBlock& block = block_.front();
        // The records' fields are converted here, beside the reading, so
        // the storing thread only writes them.
        try {
            block.texts.append({QByteArrayView(term), QByteArrayView(definition)});
            if (term.find('\0') != std::string::npos)
                block.terms.emplace_back(block.entries, NewTexts::decode(term));
        } catch (const DexilError& error) {
            block.refused.push_back({block.entries, NewTexts::decode(term), error});
        }
        if (++block.entries >= ListBlock::Entries)
            flush();
    }

    void flush()
    {
        if (block_.front().entries == 0)
            return;
        if (!queue_.push(std::move(block_)))
            throw ReadingStopped{};
        block_ = BlockQueue::Batch(1);
    }

private:
    BlockQueue& queue_;
    BlockQueue::Batch block_;
};

// The lines of the file in UTF-8, for the scan of bytes.
struct Utf8Lines {
    FileLines& file;
    bool next(QByteArrayView& line) { return file.nextUtf8(line); }
};

// Runs the line loop over `lines` on a thread of its own, feeding `queue`,
// and joins it when it goes out of scope, whatever ended the storing.
class BlockReader {
public:
    BlockReader(FileLines& lines, BlockQueue& queue)
        : queue_(queue), thread_([this, &lines] { run(lines); })
    {
    }
    ~BlockReader()
    {
        queue_.close();
        if (thread_.joinable())
            thread_.join();
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // After the queue is empty: rethrows what ended the reading thread, if
    // anything other than the end of the list did (a file that could not
    // be read to its end).
    void join()
    {
        thread_.join();
        thread_ = std::thread();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void run(FileLines& file)
    {
        try {
            BlockSink sink(queue_);
            Utf8Lines lines{file};
            QByteArrayView line;
            const auto entry = [&sink](const std::string& term, const std::string& definition) {
                sink.add(term, definition);
            };
            listscan::readList<char>(lines, line, entry);
            sink.flush();
        } catch (const ReadingStopped&) {
        } catch (...) {
            failure_ = std::current_exception();
        }
        queue_.finish();
    }

    BlockQueue& queue_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Stores the entries of a block: runs of them with one INSERT each where
// the glossary takes them so, the others one by one.
void storeBlock(const ListBlock& block, GlossarySink& sink, ImportResult& result)
{
    auto refused = block.refused.begin();
    qsizetype record = 0;
    for (qsizetype at = 0; at < block.entries;) {
        const qsizetype run = std::min(StoredTogether, block.entries - at);
        const bool allReady = refused == block.refused.end() || refused->at >= at + run;
        if (run == StoredTogether && allReady &&
            sink.storeTogether(block.texts, record, run,
                               [&](qsizetype i) { return block.term(at + i, record + i); })) {
            result.stored += run;
            at += run;
            record += run;
            continue;
        }
        for (const qsizetype end = at + run; at < end; ++at) {
            ImportEntry entry;
            if (refused != block.refused.end() && refused->at == at) {
                entry.term = refused->term;
                entry.refusal = refused->error;
                ++refused;
            } else {
                entry.term = block.term(at, record);
                entry.record = block.texts.record(record);
                entry.record.set(Field::NewFlag, true);
                ++record;
            }
            if (std::optional<QString> why = sink.store(entry))
                result.skipped.push_back({entry.term, *why});
            else
                ++result.stored;
        }
    }
}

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
    const SmallPageCache smallCache(database);
    GlossarySink sink(database, noteSet, clock, defExpDays);
    sink.setCommitObserver(onCommit);
    ImportResult result;
    {
        // The list is read, and its texts made ready, on a second thread
        // while this one stores: the storing is the larger part of the work.
        // Each commit syncs its batch: the disk starts on it while it is
        // still being stored, so the sync waits for little.
        const WriteBehind writeBehind(database.path());
        BlockQueue queue(16);
        BlockReader reader(lines, queue);
        try {
            BlockQueue::Batch batch;
            while (queue.pop(batch)) {
                for (const ListBlock& block : batch)
                    storeBlock(block, sink, result);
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
