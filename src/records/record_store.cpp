#include "record_store.h"

#include "field_values.h"
#include "row_window.h"
#include "run_insert.h"
#include "sorted_keys.h"
#include "sqlite_connection.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace dexil {

using detail::bindValue;
using detail::ColumnCell;
using detail::InsertStatement;
using detail::readColumn;
using detail::SmallCacheScope;
using detail::SqliteConnection;
using detail::StatementGuard;
using detail::storageValue;
using detail::typedValue;

namespace {

const QString SetSource = QStringLiteral("Dexil.RecordSet");
const QString DbSource = QStringLiteral("Dexil.Database");

// The largest window of rows read in one query while walking a set in order.
constexpr int MaxWindow = 256;
constexpr int FirstWindow = 8;

// A walk in another order than the table's holds a chunk of records of
// about this many bytes: the more records a chunk has, the fewer times each
// page of the file is read.
constexpr qint64 WalkChunkBytes = qint64(64) << 20;
constexpr qint64 FirstWalkChunk = 65536;
constexpr qint64 MinWalkChunk = 1024;
constexpr qint64 MaxWalkChunk = 262144;
// The keys a walk in chunks looks up with one query.
constexpr int KeysAQuery = 256;

[[noreturn]] void throwNotSet()
{
    throw DexilError(ErrorNumber::ObjectNotSet, QStringLiteral("No glossary database is open."),
                     SetSource);
}

[[noreturn]] void throwNoCurrentRecord()
{
    throw DexilError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."), SetSource);
}

// The row number, then every field; `rowNumber` is one of the store's known names.
std::string columnList(const std::string& rowNumber)
{
    std::string columns = rowNumber;
    for (Field field : AllFields)
        columns += ", " + fieldName(field).toStdString();
    return columns;
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

using Values = std::array<QVariant, FieldCount>;

Values readValues(sqlite3_stmt* stmt)
{
    Values values;
    for (int i = 0; i < FieldCount; ++i)
        values[i] = variantOf(readColumn(stmt, i + 1));
    return values;
}

// Sorts distinct row numbers. A table's lie close together, so a bitmap of
// them is read back in order: the keys of a table stored out of its term
// order come from the term's index in no order, and a comparison sort of a
// million of them costs more than reading them.
void sortRowNumbers(std::vector<qint64>& keys)
{
    if (keys.empty())
        return;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const qint64 first = *low;
    const quint64 last = quint64(*high) - quint64(first);
    if (last >= 16 * quint64(keys.size()) + 4096) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    const quint64 span = last + 1;
    std::vector<quint64> bits(size_t((span + 63) / 64), 0);
    for (const qint64 key : keys) {
        const quint64 at = quint64(key) - quint64(first);
        bits[size_t(at / 64)] |= quint64(1) << (at % 64);
    }
    size_t next = 0;
    for (size_t word = 0; word < bits.size(); ++word) {
        for (quint64 left = bits[word]; left != 0; left &= left - 1)
            keys[next++] = qint64(quint64(first) + word * 64 + quint64(std::countr_zero(left)));
    }
    keys.resize(next);
}

// Points the cells at the fields of the statement's row (after its row
// number), valid until the next step.
void takeRow(sqlite3_stmt* stmt, size_t width, StoredRecord::HeldCell* cells)
{
    for (size_t i = 0; i < width; ++i) {
        const ColumnCell column = readColumn(stmt, int(i) + 1);
        StoredRecord::HeldCell& cell = cells[i];
        cell.type = column.type;
        cell.data = column.data;
        cell.length = column.length;
        if (column.type == SQLITE_INTEGER)
            cell.integer = column.integer;
        else if (column.type == SQLITE_FLOAT)
            cell.real = column.real;
    }
}

} // namespace

// A record over a statement's current row (its row number, then the
// fields), for the walks that read rows one at a time: the cells point into
// the row until the next step.
class StoredRecord::OnRow {
public:
    explicit OnRow(const std::vector<Field>& fields) : cells_(fields.size())
    {
        record_.columns_ = columnsOf(fields);
        record_.held_ = cells_.data();
    }
    OnRow(const OnRow&) = delete;
    OnRow& operator=(const OnRow&) = delete;

    const StoredRecord& take(sqlite3_stmt* stmt, qint64 key)
    {
        record_.key_ = key;
        takeRow(stmt, cells_.size(), cells_.data());
        return record_;
    }

private:
    StoredRecord record_;
    std::vector<HeldCell> cells_;
};

// ---------------------------------------------------------------------------

struct RecordSet::Impl {
    std::shared_ptr<SqliteConnection> connection;
    SortOrder order;
    SortOrder sortForDerived;

    std::vector<qint64> keys;
    bool keysAscending = true;
    qint64 position = -1;
    bool onDeleted = false;
    bool noMatch = false;
    int direction = 1;

    EditMode mode = EditMode::None;
    Values buffer;
    std::bitset<FieldCount> dirty;
    // The INSERT of a new record, one for each set of written fields.
    std::map<unsigned long, InsertStatement> inserts;
    InsertStatement& insertFor(SqliteConnection& db, const std::bitset<FieldCount>& written)
    {
        InsertStatement& insert = inserts[written.to_ulong()];
        if (insert.stmt)
            return insert;
        std::string names, marks;
        InsertStatement made;
        for (int i = 0; i < FieldCount; ++i) {
            if (!written.test(i))
                continue;
            made.columns[made.count++] = i;
            names += (names.empty() ? "" : ", ") + fieldName(AllFields[i]).toStdString();
            marks += marks.empty() ? "?" : ", ?";
        }
        made.stmt = db.writeStatement(
            made.count == 0 ? std::string("INSERT INTO TPNote DEFAULT VALUES")
                            : "INSERT INTO TPNote (" + names + ") VALUES (" + marks + ")");
        insert = made;
        return insert;
    }

    detail::RowWindow window;
    quint64 windowWrites = 0;
    int windowSize = FirstWindow;
    // Set by setWalkChunk; otherwise each chunk is sized from the bytes
    // the one before held.
    std::optional<qint64> walkChunk;

    // rowid -> position, for finds in sets that are not in rowid order.
    std::vector<std::pair<qint64, qint64>> positions;
    bool positionsValid = false;

    SqliteConnection& db()
    {
        if (!connection->isOpen()) {
            throw DexilError(ErrorNumber::ObjectClosed,
                             QStringLiteral("The glossary database of this record set has been "
                                            "closed."),
                             SetSource);
        }
        return *connection;
    }

    qint64 size() const { return qint64(keys.size()); }
    bool current() const { return !onDeleted && position >= 0 && position < size(); }

    bool keysLoaded = false;

    void loadKeys()
    {
        keysLoaded = true;
        const std::vector<Field>& fields = order.fields();
        if (!order.isNatural() && !isLongField(fields.front())) {
            // The short fields and the long ones of tied records are read
            // in one snapshot.
            const ReadTransaction snapshot = ReadTransaction::on(connection);
            keys = detail::sortedKeys(db(), fields);
            // A glossary often lies in its sorted order (a list imported
            // in it): then its rows are read in the table's order.
            keysAscending = std::is_sorted(keys.begin(), keys.end());
            position = keys.empty() ? -1 : 0;
            return;
        }
        const std::string& rowNumber = db().rowNumber();
        std::string sql = "SELECT " + rowNumber + " FROM TPNote";
        if (!order.isNatural()) {
            sql += " ORDER BY ";
            for (Field field : order.fields()) {
                // A NULL text and an empty one are one empty value: they sort
                // together, not NULL first.
                const std::string column = fieldName(field).toStdString();
                sql +=
                    (fieldKind(field) == FieldKind::Flag ? column : "ifnull(" + column + ", '')") +
                    " COLLATE " + detail::GlossaryCollation + ", ";
            }
            sql += rowNumber;
        }
        sqlite3_stmt* stmt = db().statement(sql);
        int rc;
        {
            // The keys are read in one pass over the smallest index.
            const SmallCacheScope smallCache(db());
            StatementGuard guard(stmt);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(stmt, 0));
        }
        if (rc != SQLITE_DONE)
            db().fail(rc, SetSource);
        if (order.isNatural() && !std::is_sorted(keys.begin(), keys.end()))
            sortRowNumbers(keys);
        keysAscending = order.isNatural() || std::is_sorted(keys.begin(), keys.end());
        position = keys.empty() ? -1 : 0;
    }

    void dropEdit() { mode = EditMode::None; }

    // Writes a new record of the given fields and gives its row number;
    // `utf8`, when given, holds the texts already in UTF-8.
    qint64 insertNew(const Values& values, const std::bitset<FieldCount>& written,
                     const std::array<QByteArray, FieldCount>* utf8 = nullptr,
                     const std::bitset<FieldCount>& asUtf8 = {})
    {
        SqliteConnection& db = this->db();
        // An import stores the same fields record after record: its INSERT
        // and its columns are made once for each set of written fields.
        InsertStatement& insert = insertFor(db, written);
        sqlite3_stmt* stmt = insert.stmt;
        std::array<QByteArray, FieldCount> texts; // outlives the bindings
        StatementGuard guard(stmt);
        for (int i = 0; i < insert.count; ++i) {
            const int column = insert.columns[i];
            if (utf8 && asUtf8.test(column)) {
                const QByteArray& text = (*utf8)[column];
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_STATIC);
            } else {
                bindValue(stmt, i + 1, values[column], texts[i]);
            }
        }
        const bool inTransaction = db.inTransaction();
        const qint64 lastBefore = db.lastInsertRowid();
        const int rc = sqlite3_step(stmt);
        db.noteWrite();
        if (rc != SQLITE_DONE) {
            // A trigger that fails with RAISE(FAIL) after the row went in
            // leaves it stored; a record that failed is not stored.
            const bool leftBehind = db.changes() > 0 && db.lastInsertRowid() != lastBefore &&
                                    db.inTransaction() == inTransaction;
            try {
                failWrite(rc, inTransaction);
            } catch (const DexilError&) {
                if (leftBehind)
                    removeRow(db.lastInsertRowid());
                throw;
            }
        }
        checkNotRolledBack(inTransaction);
        // An ON CONFLICT IGNORE rule or a trigger's RAISE(IGNORE) drops the
        // record without an error.
        if (db.changes() == 0) {
            throw DexilError(ErrorNumber::RuleViolated,
                             QStringLiteral("A rule of the glossary table ignored the new "
                                            "record, so it was not stored."),
                             SetSource);
        }
        const qint64 key = db.lastInsertRowid();
        appendKey(key);
        return key;
    }

    // Takes the keys of a run of records stored together, or reports the
    // transaction SQLite rolled back while storing it.
    bool tookRun(const detail::RunStored& run, qint64 rows)
    {
        if (run.rolledBack)
            failWrite(run.rc, true);
        if (!run.stored)
            return false;
        for (qint64 key = run.largestBefore + 1; key <= run.largestBefore + rows; ++key)
            appendKey(key);
        return true;
    }
    detail::RunInserter runs;

    // The walk's query in key order: the row number, then the fields of
    // every record from a key on.
    sqlite3_stmt* walkStatement(const std::vector<Field>& fields)
    {
        const std::string& rowNumber = db().rowNumber();
        return db().statement(db().selectRows(fields) + " WHERE " + rowNumber + " >= ?1 ORDER BY " +
                              rowNumber);
    }

    void walk(qint64 limit, const std::vector<Field>& fields,
              const std::function<void(const StoredRecord&)>& visit)
    {
        db();
        dropEdit();
        const qint64 count = std::clamp<qint64>(limit, 0, size());
        if (count == 0) {
            if (!keys.empty())
                position = 0;
            onDeleted = false;
            direction = 1;
            return;
        }
        ReadTransaction snapshot = ReadTransaction::on(connection);
        onDeleted = false;
        direction = 1;
        if (!keysAscending) {
            walkInChunks(count, fields, visit);
            return;
        }
        // Keys in ascending order are read by one query in the table's own order.
        sqlite3_stmt* stmt = walkStatement(fields);
        StatementGuard guard(stmt);
        // The row's values are taken once, as pointers into the statement's
        // row: every field is read several times, and each of SQLite's calls costs.
        StoredRecord::OnRow row(fields);
        sqlite3_bind_int64(stmt, 1, keys[0]);
        bool haveRow = false;
        qint64 rowKey = 0;
        int rc = SQLITE_DONE;
        for (qint64 at = 0; at < count; ++at) {
            position = at;
            const qint64 key = keys[at];
            while (!haveRow || rowKey < key) {
                rc = sqlite3_step(stmt);
                if (rc != SQLITE_ROW)
                    break;
                haveRow = true;
                rowKey = sqlite3_column_int64(stmt, 0);
            }
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                db().fail(rc, SetSource);
            if (rc != SQLITE_ROW || rowKey != key)
                throwDeletedElsewhere();
            visit(row.take(stmt, key));
        }
        position = count;
    }

    // A set in the table's order whose keys are not taken yet: one walk over
    // the table reads its records and takes their keys as it goes, in one
    // read transaction, instead of a pass over the keys first.
    void walkTakingKeys(const std::vector<Field>& fields,
                        const std::function<void(const StoredRecord&)>& visit)
    {
        db();
        dropEdit();
        ReadTransaction snapshot = ReadTransaction::on(connection);
        // One pass reads each page once: a large cache would only fill with
        // pages never read again.
        const SmallCacheScope smallCache(db());
        sqlite3_stmt* stmt = walkStatement(fields);
        StatementGuard guard(stmt);
        StoredRecord::OnRow row(fields);
        sqlite3_bind_int64(stmt, 1, std::numeric_limits<qint64>::min());
        keysLoaded = true;
        keysAscending = true;
        onDeleted = false;
        direction = 1;
        try {
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const qint64 key = sqlite3_column_int64(stmt, 0);
                position = qint64(keys.size());
                keys.push_back(key);
                visit(row.take(stmt, key));
            }
            if (rc != SQLITE_DONE)
                db().fail(rc, SetSource);
        } catch (...) {
            // The keys are taken afresh when the set is next used.
            keys.clear();
            keysLoaded = false;
            position = -1;
            throw;
        }
        position = keys.empty() ? -1 : size();
    }

    void walkInReadOrder(const std::vector<Field>& fields,
                         const std::function<void(qint64, const StoredRecord&)>& visit)
    {
        db();
        if (!keysAscending) {
            qint64 place = 0;
            walk(size(), fields, [&](const StoredRecord& record) { visit(place++, record); });
            return;
        }
        dropEdit();
        onDeleted = false;
        direction = 1;
        const qint64 count = size();
        if (count == 0)
            return;
        ReadTransaction snapshot = ReadTransaction::on(connection);
        // The places of the keys by row number: the keys of a table whose rows
        // were never deleted run without a gap; otherwise a table indexed by
        // row number when they lie close together, else a search.
        // Offsets from the first key are unsigned: row numbers may lie
        // anywhere in 64 bits.
        const qint64 first = keys.front();
        const auto offsetOf = [first](qint64 rowid) { return quint64(rowid) - quint64(first); };
        const quint64 lastOffset = offsetOf(keys.back());
        const bool gapless = lastOffset == quint64(count - 1);
        std::vector<quint32> placeByRow; // the place + 1, or 0 for no key
        if (!gapless && lastOffset < 2 * quint64(count) + 1024) {
            placeByRow.assign(size_t(lastOffset + 1), 0);
            for (qint64 i = 0; i < count; ++i)
                placeByRow[size_t(offsetOf(keys[size_t(i)]))] = quint32(i + 1);
        }
        const auto placeOf = [&](qint64 rowid) -> qint64 {
            if (!gapless && placeByRow.empty())
                return positionOf(rowid);
            if (rowid < first || offsetOf(rowid) > lastOffset)
                return -1;
            return gapless ? qint64(offsetOf(rowid))
                           : qint64(placeByRow[size_t(offsetOf(rowid))]) - 1;
        };

        // One pass over the smallest index that holds the fields, or the table.
        const SmallCacheScope smallCache(db());
        sqlite3_stmt* stmt = db().statement(db().selectRows(fields));
        StatementGuard guard(stmt);
        StoredRecord::OnRow row(fields);
        qint64 visited = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(stmt, 0);
            const qint64 place = placeOf(rowid);
            if (place < 0)
                continue;
            ++visited;
            position = place;
            visit(place, row.take(stmt, rowid));
        }
        if (rc != SQLITE_DONE)
            db().fail(rc, SetSource);
        if (visited < count) {
            // A record deleted elsewhere: the set is put on the first one.
            std::vector<bool> found(size_t(count), false);
            sqlite3_reset(stmt);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (const qint64 place = placeOf(sqlite3_column_int64(stmt, 0)); place >= 0)
                    found[size_t(place)] = true;
            }
            if (rc != SQLITE_DONE)
                db().fail(rc, SetSource);
            position = qint64(std::find(found.begin(), found.end(), false) - found.begin());
            throwDeletedElsewhere();
        }
        position = count;
    }

    // Walks keys in another order a chunk at a time: the chunk's rows are
    // read by ascending key, so that the rows on one page of the file are
    // read together, held, and then visited in the set's order.
    void walkInChunks(qint64 count, const std::vector<Field>& fields,
                      const std::function<void(const StoredRecord&)>& visit)
    {
        StoredRecord record;
        record.columns_ = StoredRecord::columnsOf(fields);
        const size_t width = fields.size();
        const std::string& rowNumber = db().rowNumber();
        std::string sql = db().selectRows(fields) + " WHERE " + rowNumber + " IN (?1";
        for (int i = 2; i <= KeysAQuery; ++i)
            sql += ", ?" + std::to_string(i);
        sql += ") ORDER BY " + rowNumber;
        sqlite3_stmt* stmt = db().statement(sql);
        StatementGuard guard(stmt);
        std::vector<std::pair<qint64, qint64>> byKey; // key, place in the chunk
        std::vector<StoredRecord::HeldCell> cells;
        std::vector<bool> found;
        std::string bytes;
        qint64 chunk = walkChunk.value_or(FirstWalkChunk);
        for (qint64 start = 0; start < count; start += chunk) {
            if (start > 0 && !walkChunk) {
                // As many records as fit the memory a chunk may hold, going
                // by the size of the last.
                const double held =
                    double(bytes.size() + cells.size() * sizeof(StoredRecord::HeldCell));
                const double perRecord = std::max(1.0, held / double(chunk));
                chunk = std::clamp<qint64>(qint64(double(WalkChunkBytes) / perRecord), MinWalkChunk,
                                           MaxWalkChunk);
            }
            const qint64 size = std::min(chunk, count - start);
            byKey.clear();
            for (qint64 i = 0; i < size; ++i)
                byKey.emplace_back(keys[start + i], i);
            std::sort(byKey.begin(), byKey.end());
            cells.assign(size_t(size) * width, StoredRecord::HeldCell());
            found.assign(size_t(size), false);
            bytes.clear();
            // Up to KeysAQuery keys a query, in ascending order; a key no row has
            // any more is simply not found.
            for (size_t from = 0; from < byKey.size(); from += KeysAQuery) {
                const size_t to = std::min(byKey.size(), from + KeysAQuery);
                for (size_t i = from; i < from + KeysAQuery; ++i) {
                    if (i < to)
                        sqlite3_bind_int64(stmt, int(i - from + 1), byKey[i].first);
                    else
                        sqlite3_bind_null(stmt, int(i - from + 1));
                }
                size_t next = from;
                int rc;
                while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                    const qint64 key = sqlite3_column_int64(stmt, 0);
                    while (next < to && byKey[next].first < key)
                        ++next;
                    if (next == to || byKey[next].first != key)
                        continue;
                    const size_t place = size_t(byKey[next].second);
                    found[place] = true;
                    holdRow(stmt, width, &cells[place * width], bytes);
                }
                sqlite3_reset(stmt);
                if (rc != SQLITE_DONE) {
                    position = start;
                    db().fail(rc, SetSource);
                }
            }
            for (StoredRecord::HeldCell& cell : cells) {
                if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
                    cell.data = bytes.data() + cell.offset;
            }
            for (qint64 i = 0; i < size; ++i) {
                position = start + i;
                if (!found[size_t(i)])
                    throwDeletedElsewhere();
                record.held_ = &cells[size_t(i) * width];
                record.key_ = keys[size_t(start + i)];
                visit(record);
            }
        }
        position = count;
    }

    // Copies the fields of the statement's row (after its row number); the
    // texts go to `bytes`, the cells keep where.
    static void holdRow(sqlite3_stmt* stmt, size_t width, StoredRecord::HeldCell* cells,
                        std::string& bytes)
    {
        takeRow(stmt, width, cells);
        for (size_t i = 0; i < width; ++i) {
            StoredRecord::HeldCell& cell = cells[i];
            if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) {
                cell.offset = qsizetype(bytes.size());
                bytes.append(cell.data, size_t(cell.length));
            }
        }
    }

    void beforeMove()
    {
        db();
        dropEdit();
        if (keys.empty())
            throwNoCurrentRecord();
    }

    bool windowValid() const { return windowWrites == connection->writeCount(); }

    // Makes sure the window holds the row at the position; walking the set
    // in order reads ever larger windows.
    void ensureRow(qint64 at)
    {
        const bool valid = windowValid();
        if (valid && window.contains(at))
            return;
        const bool sequential = valid && window.size() > 0 &&
                                (at == window.start() + window.size() || at == window.start() - 1);
        windowSize = sequential ? std::min(MaxWindow, windowSize * 2) : FirstWindow;
        fetchWindow(direction >= 0 ? at : std::max<qint64>(0, at - windowSize + 1));
    }

    // The fields every walk reads, and the long texts only some read.
    static const std::vector<Field>& shortFields()
    {
        static const std::vector<Field> fields = {
            Field::ShortDesc, Field::Category,  Field::Subcategory, Field::PubFlag,
            Field::NewFlag,   Field::EntryDate, Field::ExpireDate};
        return fields;
    }
    static const std::vector<Field>& longFields()
    {
        static const std::vector<Field> fields = {Field::Note830, Field::Log};
        return fields;
    }

    void fetchWindow(qint64 start)
    {
        window.reset(start, std::min<qint64>(windowSize, size() - start));
        readIntoWindow(shortFields());
        windowWrites = connection->writeCount();
    }

    void ensureLongTexts()
    {
        if (window.longTextsLoaded())
            return;
        readIntoWindow(longFields());
        window.setLongTextsLoaded();
    }

    // Reads the fields of the window's rows with one query.
    void readIntoWindow(const std::vector<Field>& fields)
    {
        const qint64 start = window.start();
        const qint64 count = window.size();
        const std::string& rowNumber = db().rowNumber();
        std::string columns = rowNumber;
        for (Field field : fields)
            columns += ", " + fieldName(field).toStdString();

        sqlite3_stmt* stmt;
        if (keysAscending) {
            stmt = db().statement("SELECT " + columns + " FROM TPNote WHERE " + rowNumber +
                                  " BETWEEN ?1 AND ?2");
            sqlite3_bind_int64(stmt, 1, keys[start]);
            sqlite3_bind_int64(stmt, 2, keys[start + count - 1]);
        } else {
            std::string sql = "SELECT " + columns + " FROM TPNote WHERE " + rowNumber + " IN (?1";
            for (int i = 2; i <= MaxWindow; ++i)
                sql += ", ?" + std::to_string(i);
            sql += ")";
            stmt = db().statement(sql);
            for (qint64 i = 0; i < count; ++i)
                sqlite3_bind_int64(stmt, int(i + 1), keys[start + i]);
        }
        StatementGuard guard(stmt);

        std::vector<std::pair<qint64, qint64>> byRowid;
        byRowid.reserve(count);
        for (qint64 i = 0; i < count; ++i)
            byRowid.emplace_back(keys[start + i], i);
        if (!keysAscending)
            std::sort(byRowid.begin(), byRowid.end());

        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(stmt, 0);
            auto entry =
                std::lower_bound(byRowid.begin(), byRowid.end(), std::make_pair(rowid, qint64(0)));
            if (entry != byRowid.end() && entry->first == rowid)
                window.store(entry->second, stmt, fields);
        }
        if (rc != SQLITE_DONE) {
            window.clear();
            db().fail(rc, SetSource);
        }
    }

    // Reads the current record afresh, as an edit must start from what is stored now.
    std::optional<Values> freshValues()
    {
        const std::string& rowNumber = db().rowNumber();
        sqlite3_stmt* stmt = db().statement("SELECT " + columnList(rowNumber) +
                                            " FROM TPNote WHERE " + rowNumber + " = ?1");
        StatementGuard guard(stmt);
        sqlite3_bind_int64(stmt, 1, keys[position]);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return readValues(stmt);
        if (rc != SQLITE_DONE)
            db().fail(rc, SetSource);
        return std::nullopt;
    }

    // Brings the current record into the window; false when a pending
    // record is read instead.
    bool onStoredRecord()
    {
        if (mode != EditMode::None)
            return false;
        db();
        if (!current())
            throwNoCurrentRecord();
        ensureRow(position);
        if (!window.found(position))
            throwDeletedElsewhere();
        return true;
    }

    QVariant storedValue(Field field)
    {
        if (!onStoredRecord())
            return buffer[fieldIndex(field)];
        if (isLongField(field))
            ensureLongTexts();
        return window.value(position, field);
    }

    bool rowExists(qint64 key)
    {
        const int rc = stepOnRow(
            db().statement("SELECT 1 FROM TPNote WHERE " + db().rowNumber() + " = ?1"), key);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            db().fail(rc, SetSource);
        return rc == SQLITE_ROW;
    }

    // Takes out a row this set's own write left behind although it failed.
    void removeRow(qint64 key)
    {
        const int rc = stepOnRow(
            db().writeStatement("DELETE FROM TPNote WHERE " + db().rowNumber() + " = ?1"), key);
        if (rc != SQLITE_DONE)
            db().failWrite(rc, SetSource);
    }

    // Runs a statement about one row, its row number bound as ?1; SQLite's
    // result code of the step.
    static int stepOnRow(sqlite3_stmt* stmt, qint64 key)
    {
        StatementGuard guard(stmt);
        sqlite3_bind_int64(stmt, 1, key);
        return sqlite3_step(stmt);
    }

    // A write inside a transaction may make SQLite roll the whole
    // transaction back (an ON CONFLICT ROLLBACK rule, a trigger's
    // RAISE(ROLLBACK)): every record written since it began is gone.
    static QString rolledBackText()
    {
        return QStringLiteral("A rule of the glossary table rolled back the whole transaction, "
                              "so the records written in it since it began are not stored "
                              "either.");
    }
    // The same after a failure that is no rule's (a full disk, a read or
    // write error): SQLite rolls the transaction back itself.
    static QString rolledBackText(int rc)
    {
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return rolledBackText();
        return QStringLiteral("The whole transaction was rolled back with it, so the records "
                              "written in it since it began are not stored either.");
    }
    void checkNotRolledBack(bool wasInTransaction)
    {
        if (wasInTransaction && !db().inTransaction())
            throw DexilError(ErrorNumber::RolledBack, rolledBackText(), SetSource);
    }
    [[noreturn]] void failWrite(int rc, bool wasInTransaction)
    {
        if (!wasInTransaction || db().inTransaction())
            db().failWrite(rc, SetSource);
        try {
            db().failWrite(rc, SetSource);
        } catch (const DexilError& error) {
            // The number stays that of the cause: a full disk still ends an import.
            throw DexilError(error.number(), error.text() + u' ' + rolledBackText(rc),
                             error.source());
        }
    }

    // Runs a write of a stored row: a failure, or a transaction SQLite
    // rolled back, throws.
    void stepWrite(sqlite3_stmt* stmt)
    {
        const bool inTransaction = db().inTransaction();
        const int rc = sqlite3_step(stmt);
        db().noteWrite();
        if (rc != SQLITE_DONE)
            failWrite(rc, inTransaction);
        checkNotRolledBack(inTransaction);
    }

    [[noreturn]] static void throwDeletedElsewhere()
    {
        throw DexilError(ErrorNumber::RecordDeleted,
                         QStringLiteral("The record has been deleted by another program."),
                         SetSource);
    }

    qint64 positionOf(qint64 rowid)
    {
        if (keysAscending) {
            auto found = std::lower_bound(keys.begin(), keys.end(), rowid);
            return found != keys.end() && *found == rowid ? qint64(found - keys.begin()) : -1;
        }
        if (!positionsValid) {
            positions.clear();
            positions.reserve(keys.size());
            for (qint64 i = 0; i < size(); ++i)
                positions.emplace_back(keys[i], i);
            std::sort(positions.begin(), positions.end());
            positionsValid = true;
        }
        auto found =
            std::lower_bound(positions.begin(), positions.end(), std::make_pair(rowid, qint64(0)));
        return found != positions.end() && found->first == rowid ? found->second : -1;
    }

    void appendKey(qint64 rowid)
    {
        // A rowid freed by another program may come back; never list it twice.
        if (positionOf(rowid) >= 0)
            return;
        if (keysAscending && !keys.empty() && rowid < keys.back()) {
            // A set in the table's order takes the key in its place, as a
            // fresh set would list it.
            if (order.isNatural()) {
                const auto at = std::lower_bound(keys.begin(), keys.end(), rowid);
                if (position >= at - keys.begin())
                    ++position;
                keys.insert(at, rowid);
                return;
            }
            keysAscending = false;
        }
        keys.push_back(rowid);
        positionsValid = false;
    }
};

// ---------------------------------------------------------------------------

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

Database Database::open(const QString& path, int busyTimeoutMs)
{
    Database db;
    db.connection_ = std::make_shared<SqliteConnection>(path, busyTimeoutMs);
    return db;
}

bool Database::isOpen() const
{
    return connection_ && connection_->isOpen();
}

QString Database::path() const
{
    return connection_ ? connection_->path() : QString();
}

void Database::close()
{
    if (connection_)
        connection_->close();
    connection_.reset();
}

namespace {
SqliteConnection& openConnection(const std::shared_ptr<SqliteConnection>& connection)
{
    if (!connection || !connection->isOpen())
        throwNotSet();
    return *connection;
}

void checkTableName(const QString& name)
{
    if (name.compare(u"TPNote", Qt::CaseInsensitive) != 0) {
        throw DexilError(
            ErrorNumber::NoSuchTable,
            QStringLiteral("The glossary database has no table named \"%1\".").arg(name), DbSource);
    }
}
} // namespace

Table Database::openTable(const QString& name) const
{
    openConnection(connection_);
    checkTableName(name);
    return Table(connection_);
}

RecordSet Database::openRecordSet(const QString& name, const SortOrder& order, Keys keys) const
{
    openConnection(connection_);
    checkTableName(name);
    return RecordSet(connection_, order, keys == Keys::AtOpen);
}

// On a closed database it holds nothing: what reads it says why it cannot.
ReadTransaction::ReadTransaction(const Database& database)
    : ReadTransaction(database.isOpen() ? ReadTransaction::on(database.connection_)
                                        : ReadTransaction())
{
}

ReadTransaction ReadTransaction::on(const std::shared_ptr<detail::SqliteConnection>& connection)
{
    ReadTransaction snapshot;
    SqliteConnection& db = openConnection(connection);
    if (!db.inTransaction()) {
        db.exec("BEGIN");
        snapshot.connection_ = connection;
    }
    return snapshot;
}

ReadTransaction::ReadTransaction(ReadTransaction&& other) noexcept
    : connection_(std::move(other.connection_))
{
    other.connection_.reset();
}

ReadTransaction::~ReadTransaction()
{
    // Nothing was written in it: ending it cannot lose anything, and a
    // failure to end it leaves it to be ended by the next statement.
    if (connection_ && connection_->isOpen() && connection_->inTransaction())
        sqlite3_exec(connection_->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

qint64 Database::recordCount() const
{
    SqliteConnection& db = openConnection(connection_);
    // The count reads every page of the smallest index once: a small cache
    // takes those pages in turn instead of growing to its full size.
    const SmallCacheScope smallCache(db);
    sqlite3_stmt* stmt = db.statement("SELECT count(*) FROM TPNote");
    StatementGuard guard(stmt);
    const int rc = sqlite3_step(stmt);
    const qint64 count = sqlite3_column_int64(stmt, 0);
    if (rc != SQLITE_ROW)
        db.fail(rc, DbSource);
    return count;
}

qint64 Database::markUnreviewedToPublish()
{
    SqliteConnection& db = openConnection(connection_);
    const bool own = !db.inTransaction();
    if (own)
        db.exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt* stmt = db.writeStatement(
            "UPDATE TPNote SET PubFlag = ?1 WHERE PubFlag IS NULL OR PubFlag = ?2");
        StatementGuard guard(stmt);
        sqlite3_bind_int(stmt, 1, 0);
        sqlite3_bind_text(stmt, 2, "", 0, SQLITE_STATIC);
        const int rc = sqlite3_step(stmt);
        db.noteWrite();
        if (rc != SQLITE_DONE)
            db.failWrite(rc, DbSource);
        const qint64 marked = sqlite3_changes64(db.handle());
        if (own)
            db.exec("COMMIT");
        return marked;
    } catch (const DexilError&) {
        if (own && db.inTransaction()) {
            try {
                db.exec("ROLLBACK");
            } catch (const DexilError&) {
                // The connection's next use reports what is wrong with it.
            }
        }
        db.noteWrite();
        throw;
    }
}

void Database::walkTable(const std::vector<Field>& fields,
                         const std::function<void(const StoredRecord&)>& visit) const
{
    SqliteConnection& db = openConnection(connection_);
    const ReadTransaction snapshot(*this);
    sqlite3_stmt* stmt = db.statement(db.selectRows(fields) + " ORDER BY " + db.rowNumber());
    StatementGuard guard(stmt);
    StoredRecord::OnRow row(fields);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        visit(row.take(stmt, sqlite3_column_int64(stmt, 0)));
    if (rc != SQLITE_DONE)
        db.fail(rc, DbSource);
}

std::vector<qint64> Database::sortedRowNumbers(const SortOrder& order) const
{
    return detail::sortedKeys(openConnection(connection_), order.fields());
}

void Database::useSmallPageCache(bool small) const
{
    openConnection(connection_).useSmallCache(small);
}

SmallPageCache::SmallPageCache(const Database& database) : database_(database)
{
    if (!database_.isOpen())
        return;
    try {
        database_.useSmallPageCache(true);
        small_ = true;
    } catch (const DexilError&) {
        // Only speed is lost; a glossary that cannot be asked fails again
        // at its first read or write, and that failure is the one reported.
    }
}

SmallPageCache::~SmallPageCache()
{
    if (!small_ || !database_.isOpen())
        return;
    try {
        database_.useSmallPageCache(false);
    } catch (const DexilError&) {
        // Only the cache's size is lost: the glossary works with either.
    }
}

void Database::beginTransaction()
{
    openConnection(connection_).exec("BEGIN IMMEDIATE");
}

void Database::commitTransaction()
{
    openConnection(connection_).exec("COMMIT");
}

bool Database::inTransaction() const
{
    return openConnection(connection_).inTransaction();
}

void Database::rollbackTransaction()
{
    SqliteConnection& db = openConnection(connection_);
    db.exec("ROLLBACK");
    // Rows written in the transaction are gone again; cached rows must not show them.
    db.noteWrite();
}

Table::Table(std::shared_ptr<detail::SqliteConnection> connection)
    : connection_(std::move(connection))
{
}

bool Table::isOpen() const
{
    return connection_ && connection_->isOpen();
}

RecordSet Table::openRecordSet() const
{
    openConnection(connection_);
    return RecordSet(connection_, SortOrder());
}

// ---------------------------------------------------------------------------

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;

RecordSet::RecordSet(std::shared_ptr<detail::SqliteConnection> connection, const SortOrder& order,
                     bool keysNow)
    : impl_(std::make_unique<Impl>())
{
    impl_->connection = std::move(connection);
    impl_->order = order;
    impl_->sortForDerived = order;
    if (keysNow)
        impl_->loadKeys();
}

RecordSet::Impl& RecordSet::impl() const
{
    if (!impl_)
        throwNotSet();
    if (!impl_->keysLoaded)
        impl_->loadKeys();
    return *impl_;
}

bool RecordSet::isOpen() const
{
    return impl_ && impl_->connection->isOpen();
}

void RecordSet::close()
{
    impl_.reset();
}

void RecordSet::moveFirst()
{
    Impl& d = impl();
    d.beforeMove();
    d.position = 0;
    d.onDeleted = false;
    d.direction = 1;
}

void RecordSet::moveLast()
{
    Impl& d = impl();
    d.beforeMove();
    d.position = d.size() - 1;
    d.onDeleted = false;
    d.direction = -1;
}

void RecordSet::moveNext()
{
    Impl& d = impl();
    d.beforeMove();
    if (d.onDeleted)
        d.onDeleted = false; // the position already names the record that followed
    else if (d.position >= d.size())
        throwNoCurrentRecord();
    else
        ++d.position;
    d.direction = 1;
}

void RecordSet::movePrevious()
{
    Impl& d = impl();
    d.beforeMove();
    if (d.onDeleted) {
        d.onDeleted = false;
        --d.position;
    } else if (d.position < 0) {
        throwNoCurrentRecord();
    } else {
        --d.position;
    }
    d.direction = -1;
}

void RecordSet::moveBeforeFirst()
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    d.position = -1;
    d.onDeleted = false;
    d.direction = 1;
}

bool RecordSet::atStart() const
{
    Impl& d = impl();
    d.db();
    return d.keys.empty() || (!d.onDeleted && d.position < 0);
}

bool RecordSet::atEnd() const
{
    Impl& d = impl();
    d.db();
    return d.keys.empty() || (!d.onDeleted && d.position >= d.size());
}

bool RecordSet::hasCurrentRecord() const
{
    Impl& d = impl();
    d.db();
    return d.current();
}

void RecordSet::findFirst(QStringView fieldText, const QString& value)
{
    Impl& d = impl();
    const Field field = fieldByName(fieldText);
    d.db();
    d.dropEdit();
    sqlite3_stmt* stmt = d.db().statement("SELECT " + d.db().rowNumber() + " FROM TPNote WHERE " +
                                          fieldName(field).toStdString() + " = ?1");
    StatementGuard guard(stmt);
    bindText(stmt, 1, value);
    qint64 best = -1;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 at = d.positionOf(sqlite3_column_int64(stmt, 0));
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    if (rc != SQLITE_DONE)
        d.db().fail(rc, SetSource);
    d.noMatch = best < 0;
    if (best >= 0) {
        d.position = best;
        d.onDeleted = false;
    }
}

bool RecordSet::noMatch() const
{
    return impl().noMatch;
}

void RecordSet::walkAll(const std::vector<Field>& fields,
                        const std::function<void(const StoredRecord&)>& visit)
{
    if (!impl_)
        throwNotSet();
    if (!impl_->keysLoaded && impl_->order.isNatural()) {
        impl_->walkTakingKeys(fields, visit);
        return;
    }
    Impl& d = impl();
    d.walk(d.size(), fields, visit);
}

void RecordSet::walkInReadOrder(const std::vector<Field>& fields,
                                const std::function<void(qint64, const StoredRecord&)>& visit)
{
    impl().walkInReadOrder(fields, visit);
}

void RecordSet::setWalkChunk(qint64 records)
{
    impl().walkChunk = std::max<qint64>(1, records);
}

void RecordSet::walk(qint64 limit, const std::vector<Field>& fields,
                     const std::function<void(const StoredRecord&)>& visit)
{
    impl().walk(limit, fields, visit);
}

// ---------------------------------------------------------------------------

qint64 RecordSet::recordCount() const
{
    Impl& d = impl();
    d.db();
    return d.size();
}

std::optional<qint64> RecordSet::bookmark() const
{
    Impl& d = impl();
    d.db();
    if (!d.current())
        return std::nullopt;
    return d.keys[d.position];
}

bool RecordSet::moveToBookmark(qint64 mark)
{
    Impl& d = impl();
    d.db();
    const qint64 at = d.positionOf(mark);
    if (at < 0)
        return false;
    d.dropEdit();
    d.position = at;
    d.onDeleted = false;
    return true;
}

void RecordSet::startNew()
{
    Impl& d = impl();
    d.db();
    d.mode = EditMode::Adding;
    d.buffer = Values();
    d.dirty.reset();
}

void RecordSet::startEdit()
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    if (!d.current())
        throwNoCurrentRecord();
    std::optional<Values> fresh = d.freshValues();
    if (!fresh)
        Impl::throwDeletedElsewhere();
    // The window may hold an older copy of the record.
    d.window.clear();
    d.buffer = std::move(*fresh);
    d.dirty.reset();
    d.mode = EditMode::Editing;
}

qint64 RecordSet::commit()
{
    Impl& d = impl();
    SqliteConnection& db = d.db();
    if (d.mode == EditMode::None) {
        throw DexilError(ErrorNumber::NotEditing,
                         QStringLiteral("There is no new or edited record to save."), SetSource);
    }
    std::vector<int> columns;
    for (int i = 0; i < FieldCount; ++i) {
        if (d.dirty.test(i))
            columns.push_back(i);
    }
    qint64 written = 0;
    if (d.mode == EditMode::Adding) {
        written = d.insertNew(d.buffer, d.dirty);
    } else {
        written = d.keys[d.position];
        if (!columns.empty()) {
            const std::string& rowNumber = db.rowNumber();
            std::string assignments;
            for (int i : columns)
                assignments += (assignments.empty() ? "" : ", ") +
                               fieldName(AllFields[i]).toStdString() + " = ?";
            sqlite3_stmt* stmt = db.writeStatement("UPDATE TPNote SET " + assignments + " WHERE " +
                                                   rowNumber + " = ?");
            std::array<QByteArray, FieldCount> texts; // outlives the bindings
            StatementGuard guard(stmt);
            for (size_t i = 0; i < columns.size(); ++i)
                bindValue(stmt, int(i + 1), d.buffer[columns[i]], texts[i]);
            const qint64 key = d.keys[d.position];
            sqlite3_bind_int64(stmt, int(columns.size() + 1), key);
            d.stepWrite(stmt);
            if (db.changes() == 0) {
                if (!d.rowExists(key))
                    Impl::throwDeletedElsewhere();
                throw DexilError(ErrorNumber::RuleViolated,
                                 QStringLiteral("A rule of the glossary table ignored the change, "
                                                "so the record was not saved."),
                                 SetSource);
            }
        }
    }
    d.mode = EditMode::None;
    return written;
}

void RecordSet::addNew(const NewRecord& record)
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    d.insertNew(record.values_, record.dirty_, &record.utf8_, record.asUtf8_);
}

bool RecordSet::addNewTogether(const NewRecord& common, const NewTexts& texts, qsizetype first,
                               qsizetype count)
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    return d.tookRun(d.runs.insert(d.db(), common, texts, first, count), count);
}

bool RecordSet::addNewTogether(const std::vector<const NewRecord*>& records)
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    return d.tookRun(d.runs.insert(d.db(), records), qint64(records.size()));
}

bool RecordSet::addNewTogether(const NewRun& run)
{
    Impl& d = impl();
    d.db();
    d.dropEdit();
    return d.tookRun(d.runs.insert(d.db(), run), run.size());
}

void RecordSet::cancel()
{
    impl().dropEdit();
}

void RecordSet::deleteCurrent()
{
    Impl& d = impl();
    SqliteConnection& db = d.db();
    d.dropEdit();
    if (!d.current())
        throwNoCurrentRecord();
    const qint64 key = d.keys[d.position];
    sqlite3_stmt* stmt = db.writeStatement("DELETE FROM TPNote WHERE " + db.rowNumber() + " = ?1");
    StatementGuard guard(stmt);
    sqlite3_bind_int64(stmt, 1, key);
    d.stepWrite(stmt);
    // A record another program deleted first is gone all the same.
    if (db.changes() == 0 && d.rowExists(key)) {
        throw DexilError(ErrorNumber::RuleViolated,
                         QStringLiteral("A rule of the glossary table ignored the deletion, so "
                                        "the record was not deleted."),
                         SetSource);
    }
    d.keys.erase(d.keys.begin() + d.position);
    d.positionsValid = false;
    d.onDeleted = true;
}

RecordSet::EditMode RecordSet::editMode() const
{
    return impl().mode;
}

QVariant RecordSet::value(QStringView field) const
{
    impl();
    return value(fieldByName(field));
}

QVariant RecordSet::value(Field field) const
{
    return typedValue(field, impl().storedValue(field));
}

std::optional<WallClock> RecordSet::date(Field field) const
{
    Impl& d = impl();
    if (!d.onStoredRecord())
        return detail::storedWallClock(field, d.buffer[fieldIndex(field)]);
    bool isDate = true;
    std::optional<WallClock> date = d.window.date(d.position, field, isDate);
    if (!isDate)
        return detail::storedWallClock(field, d.window.value(d.position, field));
    return date;
}

QString RecordSet::text(QStringView field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

void RecordSet::setValue(QStringView field, const QVariant& value)
{
    impl();
    setValue(fieldByName(field), value);
}

void RecordSet::setValue(Field field, const QVariant& value)
{
    Impl& d = impl();
    d.db();
    if (d.mode == EditMode::None) {
        throw DexilError(ErrorNumber::NotEditing,
                         QStringLiteral("The record is not being edited: start editing it or "
                                        "start a new record first."),
                         SetSource);
    }
    d.buffer[fieldIndex(field)] = storageValue(field, value);
    d.dirty.set(fieldIndex(field));
}

void RecordSet::setSort(const SortOrder& order)
{
    impl().sortForDerived = order;
}

const SortOrder& RecordSet::sort() const
{
    return impl().sortForDerived;
}

const SortOrder& RecordSet::order() const
{
    return impl().order;
}

RecordSet RecordSet::openRecordSet() const
{
    Impl& d = impl();
    d.db();
    return RecordSet(d.connection, d.sortForDerived);
}

RecordSet RecordSet::openSnapshot() const
{
    Impl& d = impl();
    d.db();
    return RecordSet(d.connection, d.order, false);
}

} // namespace dexil
