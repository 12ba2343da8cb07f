#include "csv_export.h"

#include "csv_fields.h"
#include "csv_writer.h"
#include "platform/batch_queue.h"
#include "platform/file_kind.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"
#include "records/held_records.h"
#include "records/record_store.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.Csv");

// A record's fields, as UTF-8, in the order of the header.
using Row = std::array<std::string, FieldCount>;

// The CSV texts of the last few dates of a column that the glossary holds
// in the stored form, which is their CSV text too: known again by their
// bytes, they are not read as dates. Most records share a few dates.
class DateTexts {
public:
    // Appends the CSV text of the record's date (none for an empty one);
    // a value that is no date is the record's TypeMismatch.
    void append(std::string& out, const StoredRecord& record, Field field)
    {
        for (int i = 0; i < count_; ++i) {
            if (record.sameText(field, QByteArrayView(texts_[i], Length))) {
                out.append(texts_[i], Length);
                return;
            }
        }
        const std::optional<WallClock> date = record.date(field);
        if (!date)
            return;
        char text[Length];
        writeCsvDate(text, *date);
        out.append(text, Length);
        if (record.sameText(field, QByteArrayView(text, Length))) {
            std::memcpy(texts_[next_], text, Length);
            next_ = (next_ + 1) % Kept;
            count_ = std::max(count_, next_ == 0 ? Kept : next_);
        }
    }

private:
    static constexpr int Length = 19;
    static constexpr int Kept = 4;
    char texts_[Kept][Length];
    int count_ = 0;
    int next_ = 0;
};

// Formats, encodes and writes the records on a thread of its own while the
// caller's thread reads them from the store.
class RowWriter {
public:
    static constexpr std::size_t BatchSize = 256;

    explicit RowWriter(CsvWriter& writer) : thread_([this, &writer] { run(writer); }) {}
    ~RowWriter()
    {
        queue_.close();
        if (thread_.joinable())
            thread_.join();
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // False when the writing has stopped: nothing more is taken.
    bool push(HeldRecords records)
    {
        // The batches written are taken first: the push lets go of those
        // still given back.
        queue_.takeSpent(spent_);
        if (spent_.size() > KeptBatches)
            spent_.resize(KeptBatches);
        std::vector<HeldRecords> batch;
        batch.push_back(std::move(records));
        return queue_.push(std::move(batch));
    }
    // A batch written and given back, to fill again with its memory kept;
    // a new one when there is none.
    HeldRecords nextBatch()
    {
        while (!spent_.empty()) {
            std::vector<HeldRecords> batch = std::move(spent_.back());
            spent_.pop_back();
            if (!batch.empty()) {
                batch.front().clear();
                return std::move(batch.front());
            }
        }
        return HeldRecords(std::vector<Field>(AllFields.begin(), AllFields.end()));
    }
    // Waits for every record to be written; false when one was not. Throws
    // what stopped the formatting of a record.
    bool finish()
    {
        queue_.finish();
        thread_.join();
        if (failure_)
            std::rethrow_exception(failure_);
        return !failed_;
    }
    // The records written empty in a field that could not be read, once
    // finished.
    const QStringList& unreadable() const { return unreadable_; }

private:
    void run(CsvWriter& writer)
    {
        try {
            Row row;
            std::array<DateTexts, FieldCount> dates;
            std::vector<HeldRecords> batch;
            while (queue_.pop(batch)) {
                bool written = true;
                for (HeldRecords& records : batch) {
                    records.visit([&](const StoredRecord& record) {
                        if (!written)
                            return;
                        formatRow(record, row, dates);
                        written = writer.writeRecord(row);
                    });
                }
                if (!written) {
                    failed_ = true;
                    queue_.close();
                    return;
                }
                queue_.giveBack(std::move(batch));
                batch = {};
            }
        } catch (...) {
            failure_ = std::current_exception();
            queue_.close();
        }
    }

    // The record's fields as CSV texts; a field that cannot be read (a
    // text where a date belongs) is written empty and named.
    void formatRow(const StoredRecord& record, Row& row, std::array<DateTexts, FieldCount>& dates)
    {
        for (Field field : AllFields) {
            std::string& text = row[fieldIndex(field)];
            text.clear();
            try {
                switch (fieldKind(field)) {
                case FieldKind::Text:
                    record.appendText(text, field);
                    break;
                case FieldKind::Flag:
                    if (const std::optional<bool> flag = record.flag(field))
                        text.push_back(*flag ? '1' : '0');
                    break;
                case FieldKind::Date:
                    dates[fieldIndex(field)].append(text, record, field);
                    break;
                }
            } catch (const DexilError& error) {
                if (error.number() != ErrorNumber::TypeMismatch)
                    throw;
                text.clear();
                unreadable_ << QStringLiteral("\"%1\": %2 It is written empty.")
                                   .arg(QString::fromStdString(row[fieldIndex(Field::ShortDesc)]),
                                        error.text());
            }
        }
    }

    static constexpr std::size_t KeptBatches = 4;
    BatchQueue<HeldRecords> queue_;
    std::vector<std::vector<HeldRecords>> spent_; // used by the reading thread only
    std::atomic<bool> failed_ = false;
    std::exception_ptr failure_;
    QStringList unreadable_; // read once the thread has ended
    std::thread thread_;
};

} // namespace

std::optional<DexilError> exportCsvFile(const QString& path, const Database& database,
                                        CsvExportReport* report)
{
    CsvExportReport made;
    const auto failure = [&path](int number, const QString& text) {
        return DexilError(number, QStringLiteral("The file \"%1\" %2.").arg(shownPath(path), text),
                          Source);
    };
    // Put in the glossary's place, the file would destroy the glossary.
    if (sameFile(path, database.path()))
        return failure(ErrorNumber::FileInUse,
                       QStringLiteral("is the glossary itself; writing it there would destroy "
                                      "the glossary"));
    CsvWriter writer(path);
    if (!writer.open())
        return failure(ErrorNumber::DiskError,
                       QStringLiteral("cannot be written: %1").arg(writer.errorString()));
    Row header;
    for (Field field : AllFields)
        header[fieldIndex(field)] = fieldName(field).toStdString();
    const auto notWritten = [&] {
        return failure(ErrorNumber::DiskError,
                       QStringLiteral("could not be written: %1").arg(writer.errorString()));
    };
    if (!writer.writeRecord(header)) {
        writer.cancel();
        return notWritten();
    }
    qint64 count = 0;
    bool written = true;
    try {
        // One pass in one read transaction, the rows read as stored and
        // through a small cache, so memory stays flat however large the
        // glossary is.
        const ReadTransaction snapshot(database);
        const SmallPageCache cache(database);
        RecordSet records =
            database.openRecordSet(QStringLiteral("TPNote"), SortOrder({Field::ShortDesc}));
        RowWriter rows(writer);
        HeldRecords batch = rows.nextBatch();
        const std::vector<Field> fields(AllFields.begin(), AllFields.end());
        records.walk(records.recordCount(), fields, [&](const StoredRecord& record) {
            if (!written)
                return;
            batch.add(record);
            ++count;
            if (batch.size() >= RowWriter::BatchSize) {
                written = rows.push(std::move(batch));
                batch = rows.nextBatch();
            }
        });
        if (written && !batch.empty())
            written = rows.push(std::move(batch));
        written = rows.finish() && written;
        made.unreadable = rows.unreadable();
    } catch (const DexilError& error) {
        writer.cancel();
        return error;
    }
    if (!written) {
        const DexilError error = notWritten();
        writer.cancel();
        return error;
    }
    if (!writer.commit())
        return failure(ErrorNumber::DiskError,
                       QStringLiteral("could not be saved: %1").arg(writer.errorString()));
    made.exported = count;
    if (report)
        *report = std::move(made);
    return std::nullopt;
}

} // namespace dexil
