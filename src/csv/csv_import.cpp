#include "csv_import.h"

#include "csv_fields.h"
#include "platform/batch_queue.h"
#include "platform/text_cut.h"
#include "records/import_failure.h"
#include "records/record_store.h"

#include <QElapsedTimer>
#include <array>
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

bool isBlank(const CsvRecord& record)
{
    return record.fields.size() == 1 && record.fields.front().isEmpty() && !record.problem;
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
    void stored(qint64 line)
    {
        if (count_ == 0)
            first_ = line;
        last_ = line;
        ++count_;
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

// A row read and checked, ready to store: every value, or why none is.
struct PreparedRow {
    qint64 line = 0;
    std::array<QVariant, FieldCount> values;
    std::optional<QString> problem;
};

// Every value of a record is checked before any is written, so a row is
// stored whole or not at all.
PreparedRow prepare(const CsvRecord& record, const std::vector<Field>& columns)
{
    PreparedRow row;
    row.line = record.line;
    if (record.problem) {
        row.problem = record.problem;
        return row;
    }
    if (record.fields.size() > columns.size()) {
        row.problem = QStringLiteral("%1 fields, but the header names %2.")
                          .arg(record.fields.size())
                          .arg(columns.size());
        return row;
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        CsvValue value = csvValue(columns[i], record.fields[i]);
        if (value.problem) {
            row.problem = std::move(value.problem);
            return row;
        }
        // An empty field is left unwritten: the record's field stays empty,
        // as the columns the header lacks do.
        if (!record.fields[i].isEmpty())
            row.values[fieldIndex(columns[i])] = std::move(value.value);
    }
    return row;
}

// Reads and checks the rows on a thread of its own, a batch at a time,
// while the caller's thread stores them: reading takes about as long as
// storing. A few batches are held at most, so a reader that runs ahead
// waits instead of holding the file.
class RowReader {
public:
    static constexpr std::size_t BatchSize = 256;

    RowReader(CsvReader& reader, const std::vector<Field>& columns)
        : thread_([this, &reader, &columns] { run(reader, columns); })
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

    // The next batch; false when the reading has ended.
    bool pop(std::vector<PreparedRow>& batch) { return queue_.pop(batch); }
    // After the last batch: rethrows what ended the reading, if anything
    // other than the end of the file did.
    void join()
    {
        thread_.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void run(CsvReader& reader, const std::vector<Field>& columns)
    {
        try {
            CsvRecord record;
            std::vector<PreparedRow> batch;
            batch.reserve(BatchSize);
            bool open = true;
            while (open && reader.next(record)) {
                if (isBlank(record))
                    continue;
                batch.push_back(prepare(record, columns));
                if (batch.size() >= BatchSize) {
                    open = queue_.push(std::move(batch));
                    batch = {};
                    batch.reserve(BatchSize);
                }
            }
            if (open && !batch.empty())
                queue_.push(std::move(batch));
        } catch (...) {
            failure_ = std::current_exception();
        }
        queue_.finish();
    }

    BatchQueue<PreparedRow> queue_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

QString CsvImportResult::summary() const
{
    return QStringLiteral("Imported %1 records.").arg(stored);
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
    std::vector<Field> columns;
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

    Batches batches(database, result, batchMs);
    RowReader rows(reader, columns);
    try {
        std::vector<PreparedRow> batch;
        while (rows.pop(batch)) {
            for (PreparedRow& row : batch) {
                const qint64 line = row.line;
                if (row.problem) {
                    result.problems.push_back({line, *row.problem});
                    continue;
                }
                batches.begin();
                try {
                    noteSet.startNew();
                    // Only what has a value is written: the rest is empty anyway.
                    for (Field field : AllFields) {
                        const QVariant& value = row.values[fieldIndex(field)];
                        if (value.isValid())
                            noteSet.setValue(field, value);
                    }
                    noteSet.commit();
                } catch (const DexilError& error) {
                    noteSet.cancel();
                    if (stopsTheImport(error))
                        throw;
                    // A rule of the table that rolled the transaction back
                    // with this row took its batch with it.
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
                    continue;
                }
                batches.stored(line);
            }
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
