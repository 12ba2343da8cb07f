#include "csv_export.h"

#include "csv_fields.h"
#include "csv_writer.h"
#include "platform/file_kind.h"
#include "platform/piece_store.h"
#include "platform/shown_path.h"
#include "records/record_sorter.h"
#include "records/record_store.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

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

// Makes each record's CSV row as the walk reads the records in the table's
// order (on the sorter's thread), and keeps it until the order by term is
// known.
class RowMaker {
public:
    explicit RowMaker(PieceStore& rows) : rows_(rows) {}

    void make(const StoredRecord& record)
    {
        formatRow(record);
        line_.resize(0);
        appendCsvRecord(line_, std::span<const std::string>(row_));
        rows_.add(QByteArrayView(line_));
    }

    // The records written empty in a field that could not be read, in the
    // order the rows are written.
    QStringList unreadableIn(const std::vector<quint32>& order)
    {
        std::vector<quint32> placeOf(order.size());
        for (size_t at = 0; at < order.size(); ++at)
            placeOf[order[at]] = quint32(at);
        std::stable_sort(unreadable_.begin(), unreadable_.end(), [&](const auto& a, const auto& b) {
            return placeOf[a.first] < placeOf[b.first];
        });
        QStringList texts;
        for (const auto& [row, text] : unreadable_)
            texts << text;
        return texts;
    }

private:
    // The record's fields as CSV texts; a field that cannot be read (a
    // text where a date belongs) is written empty and named.
    void formatRow(const StoredRecord& record)
    {
        for (Field field : AllFields) {
            std::string& text = row_[fieldIndex(field)];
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
                    dates_[fieldIndex(field)].append(text, record, field);
                    break;
                }
            } catch (const DexilError& error) {
                if (error.number() != ErrorNumber::TypeMismatch)
                    throw;
                text.clear();
                unreadable_.emplace_back(
                    rows_.count(),
                    QStringLiteral("\"%1\": %2 It is written empty.")
                        .arg(QString::fromStdString(row_[fieldIndex(Field::ShortDesc)]),
                             error.text()));
            }
        }
    }

    PieceStore& rows_;
    Row row_;
    std::array<DateTexts, FieldCount> dates_;
    QByteArray line_;
    std::vector<std::pair<quint32, QString>> unreadable_; // by row number
};

// How many bytes of rows wait in memory for the order; the rest wait in a
// temporary file beside the CSV file, which has room for them.
constexpr std::size_t RowsHeld = std::size_t(64) << 20;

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
        // One pass in the table's order in one read transaction, through a
        // small cache: rows are read as they lie in the file. The sorter's
        // thread makes each record's row and puts the records in the order
        // by term meanwhile; the rows are then written in that order.
        const ReadTransaction snapshot(database);
        const SmallPageCache cache(database);
        const qint64 records = database.recordCount();
        PieceStore rows(RowsHeld, [&path] {
            return std::make_unique<SpillFile>(
                QFileInfo(path).absolutePath(),
                QStringLiteral("The file \"%1\" could not be written: ").arg(shownPath(path)),
                Source);
        });
        rows.reserve(std::uint32_t(records));
        RowMaker maker(rows);
        const std::vector<Field> fields(AllFields.begin(), AllFields.end());
        RecordSorter sorter(
            database, SortOrder({Field::ShortDesc}),
            [&maker](const StoredRecord& record) { maker.make(record); }, fields);
        sorter.reserve(records);
        database.walkTable(fields, [&sorter](const StoredRecord& record) { sorter.add(record); });
        const std::vector<quint32> order = sorter.sorted();
        for (const quint32 row : order) {
            if (!writer.writeRecords(rows.piece(row))) {
                written = false;
                break;
            }
        }
        count = qint64(order.size());
        made.unreadable = maker.unreadableIn(order);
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
