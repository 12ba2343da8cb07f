#include "csv_import.h"

#include "csv_fields.h"
#include "platform/text_cut.h"
#include "records/record_store.h"

#include <QElapsedTimer>
#include <array>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Csv");
constexpr qsizetype ListedProblems = 100;

// Failures of the file, the disk or the table rather than of one record:
// the records after it would fail the same way.
bool stopsTheImport(const DexilError& error)
{
    switch (error.number()) {
    case ErrorNumber::DiskFull:
    case ErrorNumber::DiskError:
    case ErrorNumber::Locked:
    case ErrorNumber::ReadOnly:
    case ErrorNumber::NotAGlossary:
    case ErrorNumber::RuleNotRun:
    case ErrorNumber::ObjectClosed:
    case ErrorNumber::ObjectNotSet:
        return true;
    default:
        return false;
    }
}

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
    std::array<QVariant, FieldCount> values;
    try {
        while (reader.next(record)) {
            if (isBlank(record))
                continue;
            const qint64 line = record.line;
            const auto refuse = [&result, line](const QString& text) {
                result.problems.push_back({line, text});
            };
            if (record.problem) {
                refuse(*record.problem);
                continue;
            }
            if (record.fields.size() > columns.size()) {
                refuse(QStringLiteral("%1 fields, but the header names %2.")
                           .arg(record.fields.size())
                           .arg(columns.size()));
                continue;
            }
            // Every value is checked before any is written, so a row is
            // stored whole or not at all.
            for (Field field : AllFields)
                values[fieldIndex(field)] =
                    fieldKind(field) == FieldKind::Text ? QVariant(QString()) : QVariant();
            std::optional<QString> problem;
            for (std::size_t i = 0; i < record.fields.size() && !problem; ++i) {
                CsvValue value = csvValue(columns[i], record.fields[i]);
                problem = std::move(value.problem);
                values[fieldIndex(columns[i])] = std::move(value.value);
            }
            if (problem) {
                refuse(*problem);
                continue;
            }
            batches.begin();
            try {
                noteSet.startNew();
                for (Field field : AllFields)
                    noteSet.setValue(field, values[fieldIndex(field)]);
                noteSet.commit();
            } catch (const DexilError& error) {
                noteSet.cancel();
                if (stopsTheImport(error))
                    throw;
                // A rule of the table that rolled the transaction back with
                // this row took its batch with it.
                bool inTransaction = false;
                try {
                    inTransaction = database.inTransaction();
                } catch (const DexilError&) {
                }
                if (!inTransaction)
                    batches.lose(QStringLiteral("stored, then undone by a rule of the glossary "
                                                "table that rolled back their batch when line "
                                                "%1 was refused.")
                                     .arg(line));
                refuse(error.text());
                continue;
            }
            batches.stored(line);
        }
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
