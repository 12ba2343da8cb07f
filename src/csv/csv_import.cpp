#include "csv_import.h"

#include "csv_fields.h"
#include "platform/batch_queue.h"
#include "platform/text_cut.h"
#include "platform/text_encoding.h"
#include "platform/write_behind.h"
#include "records/import_failure.h"
#include "records/publish_marks.h"
#include "records/record_store.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <thread>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Csv");
constexpr qsizetype ListedProblems = 100;

DexilError headerError(qint64 line, const QString& text)
{
    return DexilError(ErrorNumber::InvalidFormat, QStringLiteral("Line %1: %2").arg(line).arg(text),
                      Source);
}

// The header's columns as fields; a DexilError for a name that is none, or
// one named twice.
std::vector<Field> headerFields(const CsvRecord& header)
{
    if (header.problem)
        throw headerError(header.line, *header.problem);
    std::vector<Field> columns;
    std::array<bool, FieldCount> seen{};
    for (const QString& name : header.fields) {
        const std::optional<Field> field = findField(name.trimmed());
        if (!field)
            throw headerError(header.line,
                              QStringLiteral("the column \"%1\" is not a field of the glossary.")
                                  .arg(cutToCharacters(name, 40)));
        if (seen[fieldIndex(*field)])
            throw headerError(
                header.line,
                QStringLiteral("the column \"%1\" is named twice.").arg(fieldName(*field)));
        seen[fieldIndex(*field)] = true;
        columns.push_back(*field);
    }
    return columns;
}

// Whether a field starts with a byte-order mark, which decoding drops.
bool startsWithMark(QByteArrayView field)
{
    return field.size() >= 3 && field[0] == '\xEF' && field[1] == '\xBB' && field[2] == '\xBF';
}

// Whether a field's bytes are an empty text: none, or a byte-order mark
// alone.
bool emptyText(QByteArrayView field)
{
    return field.isEmpty() || (field.size() == 3 && startsWithMark(field));
}

bool isBlank(const CsvRow& row)
{
    return row.fields.size() == 1 && emptyText(row.fields.front()) && !row.problem;
}

// The transaction the rows go into, committed a batch at a time.
class Batches {
public:
    Batches(Database& database, CsvImportResult& result, qint64 batchMs)
        : database_(database), result_(result), batchMs_(batchMs)
    {
    }
    ~Batches()
    {
        if (open_) {
            try {
                database_.rollbackTransaction();
            } catch (const DexilError&) {
            }
        }
    }

    void begin()
    {
        if (open_)
            return;
        database_.beginTransaction();
        open_ = true;
        count_ = 0;
        timer_.start();
    }
    // The rows from line `first` to line `last`, `count` of them, are stored.
    void stored(qint64 first, qint64 last, qint64 count = 1)
    {
        if (count_ == 0)
            first_ = first;
        last_ = last;
        count_ += count;
        if (timer_.elapsed() >= batchMs_)
            commit();
    }
    void commit()
    {
        if (!open_)
            return;
        try {
            database_.commitTransaction();
        } catch (const DexilError&) {
            lose(QStringLiteral("stored, then undone when the import stopped."));
            try {
                database_.rollbackTransaction();
            } catch (const DexilError&) {
            }
            throw;
        }
        open_ = false;
        result_.stored += count_;
        count_ = 0;
    }
    // The open batch is not stored: counted out and named.
    void lose(const QString& why)
    {
        if (open_ && count_ > 0)
            result_.problems.push_back({first_, why, last_});
        open_ = false;
        count_ = 0;
    }
    void drop()
    {
        lose(QStringLiteral("stored, then undone when the import stopped."));
        try {
            if (database_.inTransaction())
                database_.rollbackTransaction();
        } catch (const DexilError&) {
        }
    }

private:
    Database& database_;
    CsvImportResult& result_;
    qint64 batchMs_;
    bool open_ = false;
    qint64 count_ = 0;
    qint64 first_ = 0;
    qint64 last_ = 0;
    QElapsedTimer timer_;
};

// A row read and checked, ready to store: its record, or why none is.
struct PreparedRow {
    qint64 line = 0;
    NewRecord record;
    std::optional<QString> problem;
};

QString decodedField(QByteArrayView field)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    return decoder.decode(field);
}

// Sets a field from its bytes where they are what the store keeps: a text
// (in valid UTF-8, as the reader leaves a row without a problem), a flag
// "1" or "0", a date "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD". False for
// anything else, which csvValue then converts or names.
bool setStored(NewRecord& record, Field field, QByteArrayView bytes)
{
    switch (fieldKind(field)) {
    case FieldKind::Text:
        if (startsWithMark(bytes) ||
            (field == Field::ShortDesc && utf8Characters(bytes) > ShortDescMaxLength))
            return false;
        record.setUtf8(field, bytes);
        return true;
    case FieldKind::Flag:
        if (bytes.size() != 1 || (bytes[0] != '1' && bytes[0] != '0'))
            return false;
        record.set(field, bytes[0] == '1');
        return true;
    case FieldKind::Date: {
        // The day alone stands for its midnight.
        char stored[19];
        if (bytes.size() == 10) {
            std::memcpy(stored, bytes.data(), 10);
            std::memcpy(stored + 10, " 00:00:00", 9);
            bytes = QByteArrayView(stored, sizeof stored);
        }
        // Written back from the date, it is these digits, in the years
        // that read back.
        if (!isStoredDate(bytes) || (bytes[0] == '0' && bytes[1] == '0'))
            return false;
        record.setUtf8(field, bytes);
        return true;
    }
    }
    return false;
}

// What a row is read with besides its fields: the header's columns, the
// day and locale its dates are read by, and whether the records are marked
// to be published, as a file without a PubFlag column has them.
struct RowRules {
    std::vector<Field> columns;
    QDate today = QDate::currentDate();
    QLocale locale;
    bool markToPublish = false;
};

// Every value of a record is checked before any is written, so a row is
// stored whole or not at all.
void prepare(const CsvRow& source, const RowRules& rules, PreparedRow& row)
{
    const std::vector<Field>& columns = rules.columns;
    row.line = source.line;
    row.record.clear();
    row.problem.reset();
    if (rules.markToPublish)
        row.record.set(Field::PubFlag, false);
    if (source.problem) {
        row.problem = source.problem;
        return;
    }
    if (source.fields.size() > columns.size()) {
        row.problem = QStringLiteral("%1 fields, but the header names %2.")
                          .arg(source.fields.size())
                          .arg(columns.size());
        return;
    }
    try {
        for (std::size_t i = 0; i < source.fields.size(); ++i) {
            const QByteArrayView bytes = source.fields[i];
            // An empty field is left unwritten: the record's field stays
            // empty, as the columns the header lacks do.
            if (bytes.isEmpty() || setStored(row.record, columns[i], bytes))
                continue;
            const QString text = decodedField(bytes);
            CsvValue value = csvValue(columns[i], text, rules.today, rules.locale);
            if (value.problem) {
                row.problem = std::move(value.problem);
                return;
            }
            if (!text.isEmpty())
                row.record.set(columns[i], value.value);
        }
    } catch (const DexilError& error) {
        row.problem = error.text();
    }
}

// The rows stored with one INSERT where a block cannot go as one: enough to
// share the cost of running a statement, few enough that a bad row sends
// only a few others one by one.
constexpr std::size_t StoredTogether = 32;

// Rows read and checked, and gathered for storing together on the reading
// thread: a full block as one run where it can go so, otherwise each run of
// StoredTogether rows with no problem among them.
struct RowBlock {
    static constexpr std::size_t Rows = 256;
    static constexpr std::size_t Runs = Rows / StoredTogether;

    std::vector<PreparedRow> rows; // `used` of them are this block's
    std::size_t used = 0;
    NewRun whole;
    bool wholeGathered = false;
    std::array<NewRun, Runs> runs;
    std::array<bool, Runs> gathered{};

    void gather()
    {
        wholeGathered = used == Rows && gather(whole, 0, Rows);
        for (std::size_t at = 0; at < Rows; at += StoredTogether)
            gathered[at / StoredTogether] = !wholeGathered && at + StoredTogether <= used &&
                                            gather(runs[at / StoredTogether], at, StoredTogether);
    }

private:
    bool gather(NewRun& run, std::size_t at, std::size_t count)
    {
        std::array<const NewRecord*, Rows> records;
        for (std::size_t i = 0; i < count; ++i) {
            if (rows[at + i].problem)
                return false;
            records[i] = &rows[at + i].record;
        }
        return run.gather(records.data(), count);
    }
};

// Reads and checks the rows on a thread of its own, a block at a time,
// while the caller's thread stores them. A few blocks are held at most, so
// a reader that runs ahead waits instead of holding the file; the blocks
// stored come back to be filled again, so their records keep their memory.
class RowReader {
public:
    // The blocks the queue holds at most, and as many kept to fill again:
    // all the blocks in use go round without being made anew (a new block's
    // records take their memory again, field by field).
    static constexpr std::size_t QueuedBlocks = 8;
    static constexpr std::size_t KeptBlocks = QueuedBlocks + 4;

    RowReader(CsvReader& reader, const RowRules& rules)
        : thread_([this, &reader, &rules] { run(reader, rules); })
    {
    }
    ~RowReader()
    {
        queue_.close();
        if (thread_.joinable())
            thread_.join();
    }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next block (one, in the batch); false when the reading has ended.
    bool pop(std::vector<RowBlock>& batch) { return queue_.pop(batch); }
    // Hands back a block that is stored.
    void giveBack(std::vector<RowBlock> batch) { queue_.giveBack(std::move(batch)); }
    // After the last block: rethrows what ended the reading, if anything
    // other than the end of the file did.
    void join()
    {
        thread_.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void run(CsvReader& reader, const RowRules& rules)
    {
        try {
            CsvRow source;
            std::vector<RowBlock> batch;
            // The blocks stored and given back, to fill again; a few are
            // kept, the rest let go. They are taken before each push, which
            // lets go of those still given back.
            std::vector<std::vector<RowBlock>> spent;
            const auto nextBlock = [&] {
                if (spent.empty()) {
                    batch = std::vector<RowBlock>(1);
                    batch.front().rows.reserve(RowBlock::Rows);
                } else {
                    batch = std::move(spent.back());
                    spent.pop_back();
                }
                batch.front().used = 0;
            };
            const auto send = [&] {
                queue_.takeSpent(spent);
                if (spent.size() > KeptBlocks)
                    spent.resize(KeptBlocks);
                RowBlock& block = batch.front();
                // Rows left over from the block's last filling go.
                block.rows.resize(block.used);
                block.gather();
                return queue_.push(std::move(batch));
            };
            nextBlock();
            bool open = true;
            while (open && reader.next(source)) {
                if (isBlank(source))
                    continue;
                RowBlock& block = batch.front();
                if (block.used == block.rows.size())
                    block.rows.emplace_back();
                prepare(source, rules, block.rows[block.used++]);
                if (block.used >= RowBlock::Rows) {
                    open = send();
                    nextBlock();
                }
            }
            if (open && batch.front().used > 0)
                send();
        } catch (...) {
            failure_ = std::current_exception();
        }
        queue_.finish();
    }

    BatchQueue<RowBlock> queue_{QueuedBlocks};
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

QString CsvImportResult::summary() const
{
    const QString imported = QStringLiteral("Imported %1 records.").arg(stored);
    if (markedToPublish && stored > 0)
        return imported + u'\n' + markedToPublishNote();
    return imported;
}

QStringList CsvImportResult::problemLines() const
{
    QStringList lines;
    for (const CsvProblem& problem : problems) {
        if (problem.lastLine > problem.line)
            lines << QStringLiteral("Lines %1 to %2: %3")
                         .arg(problem.line)
                         .arg(problem.lastLine)
                         .arg(problem.text);
        else
            lines << QStringLiteral("Line %1: %2").arg(problem.line).arg(problem.text);
    }
    if (storeFailure)
        lines << QStringLiteral("The import stopped: %1").arg(storeFailure->text());
    return lines;
}

QString CsvImportResult::message() const
{
    if (fileError)
        return fileError->text();
    QStringList lines = problemLines();
    if (lines.size() > ListedProblems) {
        const qsizetype more = lines.size() - ListedProblems;
        lines = lines.mid(0, ListedProblems);
        lines << QStringLiteral("... and %1 more.").arg(more);
    }
    return (QStringList{summary()} + lines).join(u'\n');
}

CsvImportResult importCsv(ByteSource& source, Database& database, RecordSet& noteSet,
                          qint64 batchMs)
{
    CsvImportResult result;
    CsvReader reader(source);
    CsvRecord record;
    RowRules rules;
    std::vector<Field>& columns = rules.columns;
    try {
        if (!reader.next(record)) {
            result.fileError = DexilError(ErrorNumber::InvalidFormat,
                                          QStringLiteral("The file holds no header line."), Source);
            return result;
        }
        columns = headerFields(record);
    } catch (const DexilError& error) {
        result.fileError = error;
        return result;
    }
    // A file with no word on publishing comes from another program: its
    // records are to be published, not left as never reviewed.
    rules.markToPublish =
        std::find(columns.begin(), columns.end(), Field::PubFlag) == columns.end();
    result.markedToPublish = rules.markToPublish;

    // New records fill pages one after the other: a small cache holds what
    // they need, as for the import of a definition list. Each commit syncs
    // its batch: the disk starts on it while it is still being stored.
    const SmallPageCache smallCache(database);
    const WriteBehind writeBehind(database.path());
    Batches batches(database, result, batchMs);
    RowReader rows(reader, rules);
    // One row alone: a row a rule of the table refuses loses only itself,
    // unless the rule rolls back its batch with it.
    const auto storeOne = [&](PreparedRow& row) {
        const qint64 line = row.line;
        if (row.problem) {
            result.problems.push_back({line, *row.problem});
            return;
        }
        batches.begin();
        try {
            noteSet.addNew(row.record);
        } catch (const DexilError& error) {
            noteSet.cancel();
            if (stopsTheImport(error))
                throw;
            // A rule of the table that rolled the transaction back with this
            // row took its batch with it.
            bool inTransaction = false;
            try {
                inTransaction = database.inTransaction();
            } catch (const DexilError&) {
            }
            if (!inTransaction)
                batches.lose(QStringLiteral("stored, then undone by a rule of the "
                                            "glossary table that rolled back their "
                                            "batch when line %1 was refused.")
                                 .arg(line));
            result.problems.push_back({line, error.text()});
            return;
        }
        batches.stored(line, line);
    };
    // A run of rows with one INSERT, where none has a problem and the table
    // takes them so; false, with none stored, when they go one by one.
    // `add` stores them, from the run gathered on the reading thread or from
    // the records.
    const auto storeRun = [&](const PreparedRow* run, std::size_t count, const auto& add) {
        batches.begin();
        try {
            if (!add())
                return false;
        } catch (const DexilError& error) {
            // SQLite rolled the transaction back: the open batch is lost.
            noteSet.cancel();
            if (stopsTheImport(error))
                throw;
            batches.lose(QStringLiteral("stored, then undone when the import stopped."));
            return false;
        }
        batches.stored(run[0].line, run[count - 1].line, qint64(count));
        return true;
    };
    std::vector<const NewRecord*> together;
    together.reserve(StoredTogether);
    const auto storeTogether = [&](const RowBlock& block, std::size_t at) {
        const PreparedRow* const run = &block.rows[at];
        if (block.gathered[at / StoredTogether])
            return storeRun(run, StoredTogether, [&] {
                return noteSet.addNewTogether(block.runs[at / StoredTogether]);
            });
        together.clear();
        for (std::size_t i = 0; i < StoredTogether; ++i) {
            if (run[i].problem)
                return false;
            together.push_back(&run[i].record);
        }
        return storeRun(run, StoredTogether, [&] { return noteSet.addNewTogether(together); });
    };
    try {
        std::vector<RowBlock> batch;
        while (rows.pop(batch)) {
            RowBlock& block = batch.front();
            std::vector<PreparedRow>& prepared = block.rows;
            const bool stored = block.wholeGathered &&
                                storeRun(prepared.data(), prepared.size(),
                                         [&] { return noteSet.addNewTogether(block.whole); });
            for (std::size_t at = stored ? prepared.size() : 0; at < prepared.size();) {
                const std::size_t run = std::min(StoredTogether, prepared.size() - at);
                if (run == StoredTogether && storeTogether(block, at)) {
                    at += run;
                    continue;
                }
                for (const std::size_t end = at + run; at < end; ++at)
                    storeOne(prepared[at]);
            }
            rows.giveBack(std::move(batch));
            batch = {};
        }
        // What ended the reading, if not the end of the file.
        rows.join();
        batches.commit();
    } catch (const DexilError& error) {
        batches.drop();
        result.storeFailure = error;
    }
    return result;
}

CsvImportResult importCsvFile(const QString& path, Database& database, RecordSet& noteSet)
{
    CsvFileSource source(path);
    if (source.failure()) {
        CsvImportResult result;
        result.fileError = source.failure();
        return result;
    }
    return importCsv(source, database, noteSet);
}

} // namespace dexil
