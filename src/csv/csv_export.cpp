#include "csv_export.h"

#include "csv_fields.h"
#include "csv_writer.h"
#include "platform/file_kind.h"
#include "platform/piece_store.h"
#include "platform/set_aside_entries.h"
#include "platform/shown_path.h"
#include "records/record_sorter.h"
#include "records/record_store.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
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

// Makes each record's CSV row, on the thread that gathers the records the
// walk reads, and names the values it writes empty.
class RowMaker {
public:
    // The record's row, valid until the next call; `number` is what the
    // values written empty are put in order by.
    QByteArrayView make(const StoredRecord& record, quint32 number)
    {
        formatRow(record, number);
        line_.resize(0);
        appendCsvRecord(line_, std::span<const std::string>(row_));
        return QByteArrayView(line_);
    }

    // The records written empty in a field that could not be read, in the
    // order of `placeOf` their numbers.
    QStringList unreadableBy(const std::function<quint32(quint32 number)>& placeOf)
    {
        std::stable_sort(unreadable_.begin(), unreadable_.end(), [&](const auto& a, const auto& b) {
            return placeOf(a.first) < placeOf(b.first);
        });
        QStringList texts;
        for (const auto& [number, text] : unreadable_)
            texts << text;
        return texts;
    }

private:
    // The record's fields as CSV texts; a field that cannot be read (a
    // text where a date belongs) is written empty and named.
    void formatRow(const StoredRecord& record, quint32 number)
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
                    number, QStringLiteral("\"%1\": %2 It is written empty.")
                                .arg(QString::fromStdString(row_[fieldIndex(Field::ShortDesc)]),
                                     error.text()));
            }
        }
    }

    Row row_;
    std::array<DateTexts, FieldCount> dates_;
    QByteArray line_;
    std::vector<std::pair<quint32, QString>> unreadable_; // with the row's number
};

// How many bytes of rows wait in memory for the order; the rest wait in a
// temporary file beside the CSV file, which has room for them.
constexpr std::size_t RowsHeld = std::size_t(64) << 20;
// A glossary file up to this size has rows that mostly fit that memory.
constexpr qint64 HeldGlossaryBytes = qint64(128) << 20;

const std::vector<Field> ExportFields(AllFields.begin(), AllFields.end());

// What an export writes its rows with, and where they wait.
struct RowsOut {
    CsvWriter& writer;
    SpillFile::Maker makeSpill;
    qint64 count = 0;
    QStringList unreadable;
};

// One read of the table in its own order: the sorter's thread makes each
// record's row and puts the records in the order by term meanwhile; the
// rows then go out in that order. False when one could not be written.
bool writeWhileSorting(const Database& database, RowsOut& out)
{
    const qint64 records = database.recordCount();
    PieceStore rows(RowsHeld, out.makeSpill);
    rows.reserve(std::uint32_t(records));
    RowMaker maker;
    RecordSorter sorter(
        database, SortOrder({Field::ShortDesc}),
        [&](const StoredRecord& record) { rows.add(maker.make(record, rows.count())); },
        ExportFields);
    sorter.reserve(records);
    database.walkTable(ExportFields, [&sorter](const StoredRecord& record) { sorter.add(record); });
    const std::vector<quint32> order = sorter.sorted();
    out.count = qint64(order.size());
    std::vector<quint32> placeOf(order.size());
    for (size_t at = 0; at < order.size(); ++at)
        placeOf[order[at]] = quint32(at);
    out.unreadable = maker.unreadableBy([&](quint32 row) { return placeOf[row]; });
    for (const quint32 row : order) {
        if (!out.writer.writeRecords(rows.piece(row)))
            return false;
    }
    return true;
}

// For a glossary whose rows outgrow memory: the order by term is taken
// first, from the index on the terms (which lies near that order, so the
// sort costs little), then one read of the table in its own order sets each
// row aside grouped by its place, and the rows go out a group of
// neighbouring places at a time, each group read back whole.
bool writeByRanks(const Database& database, RowsOut& out)
{
    const std::vector<qint64> ranked = database.sortedRowNumbers(SortOrder({Field::ShortDesc}));
    // The place of each row number, in the order the walk meets them.
    std::vector<std::pair<qint64, quint32>> placeOf(ranked.size());
    for (size_t at = 0; at < ranked.size(); ++at)
        placeOf[at] = {ranked[at], quint32(at)};
    std::sort(placeOf.begin(), placeOf.end());
    // As many groups as the rows are kept apart in, of at least a few
    // thousand places.
    constexpr quint32 NoRow = UINT32_MAX;
    const auto places = quint32(ranked.size());
    const quint32 placesPerGroup = std::max<quint32>(4096, (places + 63) / 64);
    SetAsideEntries rows(out.makeSpill(), true);
    std::vector<quint32> rowAt(places, NoRow);
    RowMaker maker;
    size_t next = 0;
    // The gathering thread of a sorter by nothing: the records stay in
    // the walk's order.
    RecordSorter gatherer(
        database, SortOrder(),
        [&](const StoredRecord& record) {
            if (next == placeOf.size() || placeOf[next].first != record.rowNumber())
                throw DexilError(ErrorNumber::Other,
                                 QStringLiteral("The glossary changed while it was read."), Source);
            const quint32 place = placeOf[next++].second;
            rowAt[place] = rows.count();
            rows.add(maker.make(record, place), place / placesPerGroup);
        },
        ExportFields);
    database.walkTable(ExportFields,
                       [&gatherer](const StoredRecord& record) { gatherer.add(record); });
    gatherer.sorted();
    out.count = qint64(next);
    out.unreadable = maker.unreadableBy([](quint32 place) { return place; });
    for (quint32 first = 0; first < places; first += placesPerGroup) {
        rows.readGroup(first / placesPerGroup);
        for (quint32 place = first; place < std::min(places, first + placesPerGroup); ++place) {
            if (rowAt[place] != NoRow && !out.writer.writeRecords(rows.groupEntry(rowAt[place])))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<DexilError> exportCsvFile(const QString& path, const Database& database,
                                        CsvExportReport* report, CsvExportOrdering ordering)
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
    // The byte-order mark first: spreadsheet programs read a CSV without one
    // in a code page of their own, and show its accents wrongly.
    if (!writer.writeRecords("\xEF\xBB\xBF") || !writer.writeRecord(header)) {
        writer.cancel();
        return notWritten();
    }
    RowsOut out{
        writer,
        [&path] {
            return std::make_unique<SpillFile>(
                QFileInfo(path).absolutePath(),
                QStringLiteral("The file \"%1\" could not be written: ").arg(shownPath(path)),
                Source);
        },
        0,
        {}};
    bool written = true;
    try {
        // In one read transaction, through a small cache: the rows are read
        // as they lie in the file.
        const ReadTransaction snapshot(database);
        const SmallPageCache cache(database);
        const bool byRanks = ordering == CsvExportOrdering::ByRanks ||
                             (ordering == CsvExportOrdering::BySize &&
                              QFileInfo(database.path()).size() > HeldGlossaryBytes);
        written = byRanks ? writeByRanks(database, out) : writeWhileSorting(database, out);
        made.unreadable = std::move(out.unreadable);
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
    made.exported = out.count;
    if (report)
        *report = std::move(made);
    return std::nullopt;
}

} // namespace dexil
