#include "sorted_keys.h"

#include "glossary_order.h"
#include "run_merge.h"
#include "sqlite_connection.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>

namespace dexil::detail {

namespace {

const QString Source = QStringLiteral("Dexil.RecordSet");

// A field with more distinct texts than this is compared text by text.
constexpr qsizetype MaxRanked = 1024;

// The classes of values in SQLite's order.
enum Class : quint8 { Null, Number, Text, Blob };

// Sixteen bytes a value: a sort of a million records holds one for each field.
struct Cell {
    // A number, or for a text or blob its place in the field's bytes or the
    // number of its distinct text.
    union {
        qint64 integer = 0;
        double real;
        qsizetype offset;
    };
    int length = 0;
    quint8 kind = Null;
    bool isReal = false;
    bool interned = false; // offset is the number of a distinct text
};

// The texts of a column, in blocks that stay where they are once made: a
// million texts do not grow one buffer that is copied each time it doubles.
class Texts {
public:
    // Where the copy is: its block, then its place there.
    qsizetype add(const char* data, int length)
    {
        const auto size = size_t(length);
        if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(BlockSize, size));
        }
        std::string& block = blocks_.back();
        const qsizetype at = qsizetype(blocks_.size() - 1) << 32 | qsizetype(block.size());
        block.append(data, size);
        return at;
    }
    const char* data(qsizetype at) const
    {
        return blocks_[size_t(at >> 32)].data() + (at & 0xffffffff);
    }

private:
    static constexpr size_t BlockSize = size_t(1) << 20;
    std::vector<std::string> blocks_;
};

struct Column {
    Field field;
    std::vector<Cell> cells;
    Texts bytes;
    // The distinct texts while there are few, and their ranks once sorted.
    QHash<QByteArray, int> ids;
    std::vector<QByteArray> distinct;
    std::vector<int> rank;
    bool ranked = true;

    const char* data(const Cell& c) const
    {
        return c.interned ? distinct[size_t(c.offset)].constData() : bytes.data(c.offset);
    }
};

int compareNumbers(const Cell& a, const Cell& b)
{
    if (!a.isReal && !b.isReal)
        return a.integer < b.integer ? -1 : a.integer > b.integer;
    const long double x = a.isReal ? a.real : a.integer;
    const long double y = b.isReal ? b.real : b.integer;
    return x < y ? -1 : x > y;
}

// Texts of a column with few values are compared by rank once the ranks
// are known (`byRank`), otherwise by the collation, with the same result.
int compareCells(const QCollator& order, const Column& column, const Cell& a, const Cell& b,
                 bool byRank)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case Number:
        return compareNumbers(a, b);
    case Text:
        if (byRank && column.ranked)
            return column.rank[size_t(a.offset)] - column.rank[size_t(b.offset)];
        return compareGlossaryTexts(order, column.data(a), a.length, column.data(b), b.length);
    case Blob: {
        const int common =
            std::memcmp(column.data(a), column.data(b), size_t(std::min(a.length, b.length)));
        return common != 0 ? common : a.length - b.length;
    }
    default:
        return 0;
    }
}

void storeText(Column& column, Cell& c, bool isText, const char* data, int length)
{
    c.kind = isText ? Text : Blob;
    c.length = length;
    if (isText && column.ranked) {
        // Looked up without a copy; only a new distinct text is copied.
        const QByteArray text = QByteArray::fromRawData(data, c.length);
        auto found = column.ids.constFind(text);
        if (found == column.ids.cend() && column.ids.size() < MaxRanked) {
            const QByteArray copy(data, c.length);
            found = column.ids.insert(copy, int(column.distinct.size()));
            column.distinct.push_back(copy);
        }
        if (found != column.ids.cend()) {
            c.interned = true;
            c.offset = *found;
            return;
        }
        column.ranked = false;
        column.ids.clear();
    }
    c.offset = column.bytes.add(data, c.length);
}

// The rank of each distinct text: equal texts in the collation share one.
void rankDistinct(const QCollator& order, Column& column)
{
    std::vector<int> byOrder(column.distinct.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    const auto compare = [&](int a, int b) {
        const QByteArray& x = column.distinct[size_t(a)];
        const QByteArray& y = column.distinct[size_t(b)];
        return compareGlossaryTexts(order, x.constData(), int(x.size()), y.constData(),
                                    int(y.size()));
    };
    std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) { return compare(a, b) < 0; });
    column.rank.assign(column.distinct.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < byOrder.size(); ++i) {
        if (i > 0 && compare(byOrder[i - 1], byOrder[i]) != 0)
            ++rank;
        column.rank[size_t(byOrder[i])] = rank;
    }
}

} // namespace

// Up to this many leading columns of few values group rows for markRuns:
// eleven bits each in a group's number.
constexpr size_t MaxMarkedLead = 5;

// What markRuns found of a row.
enum Mark : quint8 { Unmarked, InOrder, OutOfOrder };

struct RowSorter::Impl {
    const QCollator& order;
    std::vector<Column> columns;
    std::vector<qint64> keys;
    // For each row marked, the row before it in its group and how the two
    // compare.
    std::vector<quint32> previous;
    std::vector<quint8> marks;
    std::unordered_map<quint64, quint32> lastInGroup;
    // The sort ahead: the rows looked at, in runs that are each in the
    // rough order, and where each run starts; the last run is the one
    // still growing.
    bool sortingAhead = false;
    std::vector<quint32> ahead;
    std::vector<size_t> runStarts;

    // The order of two rows, ties by key. Texts of few values are compared
    // by rank once the ranks are known (`byRank`), by the collation before.
    bool less(const QCollator& collator, quint32 a, quint32 b, bool byRank) const
    {
        for (const Column& column : columns) {
            if (const int c =
                    compareCells(collator, column, column.cells[a], column.cells[b], byRank);
                c != 0)
                return c < 0;
        }
        return keys[a] < keys[b];
    }

    // An order close to that one at a fraction of its cost: the first
    // field's class, then its number, or its bytes with ASCII letters
    // folded to small ones. Texts in it mostly stand as the collation puts
    // them, so the collation then finds long runs in order.
    bool roughlyLess(quint32 a, quint32 b) const
    {
        const Column& column = columns.front();
        const Cell& x = column.cells[a];
        const Cell& y = column.cells[b];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.kind == Number)
            return compareNumbers(x, y) < 0;
        if (x.kind == Null)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(column.data(x));
        const auto* q = reinterpret_cast<const unsigned char*>(column.data(y));
        const int common = std::min(x.length, y.length);
        const auto folded = [](unsigned char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
        };
        for (int i = 0; i < common; ++i) {
            if (p[i] != q[i] && folded(p[i]) != folded(q[i]))
                return folded(p[i]) < folded(q[i]);
        }
        return x.length < y.length;
    }

    // Merges the last two runs into one.
    void mergeLastRuns()
    {
        const auto first = ahead.begin() + std::ptrdiff_t(runStarts[runStarts.size() - 2]);
        const auto second = ahead.begin() + std::ptrdiff_t(runStarts.back());
        const auto roughly = [this](quint32 a, quint32 b) { return roughlyLess(a, b); };
        // Runs that already follow each other cost one comparison.
        if (roughly(*second, *(second - 1)))
            std::inplace_merge(first, second, ahead.end(), roughly);
        runStarts.pop_back();
    }

    // The group of a row: its leading cells of few values, and how many
    // there are; 0 when its first cell is not one. The last field is never
    // one of them: it is what the rows of a group are compared by.
    quint64 groupOf(size_t row, size_t& lead) const
    {
        quint64 group = 0;
        for (lead = 0; lead + 1 < columns.size() && lead < MaxMarkedLead; ++lead) {
            const Cell& c = columns[lead].cells[row];
            quint64 code;
            if (c.kind == Null)
                code = 1;
            else if (c.kind == Text && c.interned)
                code = quint64(c.offset) + 2;
            else
                break;
            group = group << 11 | code;
        }
        return lead == 0 ? 0 : group | quint64(lead) << 60;
    }
};

RowSorter::RowSorter(const QCollator& order, const std::vector<Field>& fields)
    : d_(std::make_unique<Impl>(Impl{order, {}, {}, {}, {}, {}, false, {}, {}}))
{
    for (Field field : fields)
        d_->columns.push_back(Column{field, {}, {}, {}, {}, {}, true});
}

RowSorter::~RowSorter() = default;

void RowSorter::reserve(qint64 rows)
{
    d_->keys.reserve(size_t(rows));
    for (Column& column : d_->columns)
        column.cells.reserve(size_t(rows));
}

void RowSorter::startRow(qint64 key)
{
    d_->keys.push_back(key);
    for (Column& column : d_->columns)
        column.cells.emplace_back();
}

void RowSorter::addValue(size_t at, int type, qint64 integer, double real, const char* data,
                         int length)
{
    Column& column = d_->columns[at];
    Cell& c = column.cells.back();
    switch (type) {
    case SQLITE_INTEGER:
        c.kind = Number;
        c.integer = integer;
        return;
    case SQLITE_FLOAT:
        c.kind = Number;
        c.isReal = true;
        c.real = real;
        return;
    case SQLITE_NULL:
        // An empty text and a NULL one sort together, as one empty value;
        // an empty flag sorts before every other.
        if (fieldKind(column.field) != FieldKind::Flag)
            storeText(column, c, true, "", 0);
        return;
    default:
        storeText(column, c, type == SQLITE_TEXT, data, length);
    }
}

qint64 RowSorter::size() const
{
    return qint64(d_->keys.size());
}

qint64 RowSorter::key(quint32 row) const
{
    return d_->keys[row];
}

void RowSorter::markRuns(const QCollator& order)
{
    Impl& d = *d_;
    const std::vector<Column>& columns = d.columns;
    for (size_t row = d.marks.size(); row < d.keys.size(); ++row) {
        size_t lead = 0;
        const quint64 group = d.groupOf(row, lead);
        d.previous.push_back(0);
        d.marks.push_back(Unmarked);
        if (group == 0)
            continue;
        const auto [last, isFirst] = d.lastInGroup.try_emplace(group, quint32(row));
        if (isFirst)
            continue;
        // The leading cells are the same texts: the rest decides.
        const quint32 before = last->second;
        int c = 0;
        for (size_t i = lead; i < columns.size() && c == 0; ++i)
            c = compareCells(order, columns[i], columns[i].cells[row], columns[i].cells[before],
                             false);
        const bool isLess = c != 0 ? c < 0 : d.keys[row] < d.keys[before];
        d.previous.back() = before;
        d.marks.back() = isLess ? OutOfOrder : InOrder;
        last->second = quint32(row);
    }
}

void RowSorter::sortAhead()
{
    Impl& d = *d_;
    if (!d.sortingAhead) {
        // Rows led by a field of few values are sorted by its ranks at the
        // end, which costs less than comparing them now.
        if (d.columns.empty() || d.columns.front().ranked)
            return;
        d.sortingAhead = true;
    }
    for (auto row = quint32(d.ahead.size()); row < quint32(d.keys.size()); ++row) {
        if (row == 0) {
            d.runStarts.push_back(0);
        } else if (d.roughlyLess(row, row - 1)) {
            // The growing run ends: runs are merged while the last is as
            // long as the one before it, so each row is merged about log2
            // of the runs times in all, while the walk goes on.
            while (d.runStarts.size() >= 2 &&
                   d.ahead.size() - d.runStarts.back() >=
                       d.runStarts.back() - d.runStarts[d.runStarts.size() - 2])
                d.mergeLastRuns();
            d.runStarts.push_back(d.ahead.size());
        }
        d.ahead.push_back(row);
    }
}

std::vector<quint32> RowSorter::sortedRows()
{
    const QCollator& collator = d_->order;
    std::vector<Column>& columns = d_->columns;
    const std::vector<qint64>& rowids = d_->keys;
    for (Column& column : columns) {
        if (column.ranked)
            rankDistinct(collator, column);
    }

    if (d_->sortingAhead) {
        // The rows in the rough order; the collation then merges the few
        // runs that order leaves.
        sortAhead();
        while (d_->runStarts.size() >= 2)
            d_->mergeLastRuns();
        std::vector<quint32> order = std::move(d_->ahead);
        mergeRuns(order, [&](quint32 a, quint32 b) { return d_->less(collator, a, b, true); });
        return order;
    }

    std::vector<quint32> order(rowids.size());
    std::iota(order.begin(), order.end(), 0u);
    // The leading fields of few values first, by their ranks alone, so that
    // the records of one category stand together, in the table's order.
    size_t rankedLead = 0;
    while (rankedLead < columns.size() && columns[rankedLead].ranked)
        ++rankedLead;
    // Texts and empty fields alone are sorted by counting their ranks,
    // the last field first, each pass keeping the order of the one before.
    size_t countedLead = 0;
    while (countedLead < rankedLead &&
           std::all_of(columns[countedLead].cells.begin(), columns[countedLead].cells.end(),
                       [](const Cell& c) { return c.kind == Null || c.kind == Text; }))
        ++countedLead;
    if (countedLead == rankedLead && rankedLead > 0) {
        std::vector<quint32> sorted(order.size());
        for (size_t i = rankedLead; i-- > 0;) {
            const Column& column = columns[i];
            // A bucket for empty, then one for each rank.
            std::vector<size_t> starts(column.distinct.size() + 2, 0);
            const auto bucket = [&](quint32 row) {
                const Cell& c = column.cells[row];
                return c.kind == Null ? size_t(0) : size_t(column.rank[size_t(c.offset)]) + 1;
            };
            for (quint32 row : order)
                ++starts[bucket(row) + 1];
            for (size_t b = 1; b < starts.size(); ++b)
                starts[b] += starts[b - 1];
            for (quint32 row : order)
                sorted[starts[bucket(row)]++] = row;
            order.swap(sorted);
        }
    } else if (rankedLead > 0) {
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            for (size_t i = 0; i < rankedLead; ++i) {
                const Column& column = columns[i];
                if (const int c =
                        compareCells(collator, column, column.cells[a], column.cells[b], true);
                    c != 0)
                    return c < 0;
            }
            return false;
        });
    }
    const std::vector<quint32>& previous = d_->previous;
    const std::vector<quint8>& marks = d_->marks;
    mergeRuns(
        order, [&](quint32 a, quint32 b) { return d_->less(collator, a, b, true); },
        [&](quint32 before, quint32 row) -> std::optional<bool> {
            if (row < marks.size() && marks[row] != Unmarked && previous[row] == before)
                return marks[row] == OutOfOrder;
            return std::nullopt;
        });
    return order;
}

bool RowSorter::sameValues(quint32 a, quint32 b) const
{
    for (const Column& column : d_->columns) {
        if (compareCells(d_->order, column, column.cells[a], column.cells[b], true) != 0)
            return false;
    }
    return true;
}

namespace {

// Adds the statement's row (its row number, then `fields`) to the sorter.
void addRow(RowSorter& sorter, sqlite3_stmt* stmt, size_t fields)
{
    sorter.startRow(sqlite3_column_int64(stmt, 0));
    for (size_t i = 0; i < fields; ++i) {
        // A number only where it is one: asked of a text, SQLite would
        // parse it.
        const ColumnCell cell = readColumn(stmt, int(i) + 1);
        sorter.addValue(i, cell.type, cell.integer, cell.real, cell.data, cell.length);
    }
}

// Puts the keys of records equal in the fields sorted so far in the order
// of the `later` fields, reading those fields of such records alone; the
// keys of each run of equal records are in ascending order.
void orderTies(SqliteConnection& db, const std::vector<Field>& later, RowSorter& sorted,
               const std::vector<quint32>& rows, std::vector<qint64>& keys)
{
    sqlite3_stmt* stmt = db.statement(db.selectRows(later) + " WHERE " + db.rowNumber() + " = ?");
    StatementGuard guard(stmt);
    for (size_t start = 0; start < rows.size();) {
        size_t end = start + 1;
        while (end < rows.size() && sorted.sameValues(rows[end - 1], rows[end]))
            ++end;
        if (end - start > 1) {
            RowSorter ties(db.collator(), later);
            for (size_t i = start; i < end; ++i) {
                sqlite3_reset(stmt);
                sqlite3_bind_int64(stmt, 1, keys[i]);
                const int rc = sqlite3_step(stmt);
                // A record deleted since the fields were read keeps its place.
                if (rc == SQLITE_ROW) {
                    addRow(ties, stmt, later.size());
                } else if (rc == SQLITE_DONE) {
                    ties.startRow(keys[i]);
                    for (size_t f = 0; f < later.size(); ++f)
                        ties.addValue(f, SQLITE_NULL, 0, 0, nullptr, 0);
                } else {
                    db.fail(rc, Source);
                }
            }
            size_t at = start;
            for (quint32 row : ties.sortedRows())
                keys[at++] = ties.key(row);
        }
        start = end;
    }
}

} // namespace

std::vector<qint64> sortedKeys(SqliteConnection& db, const std::vector<Field>& fields)
{
    const auto firstLong = std::find_if(fields.begin(), fields.end(), isLongField);
    const std::vector<Field> shortFields(fields.begin(), firstLong);
    const std::vector<Field> later(firstLong, fields.end());

    RowSorter sorter(db.collator(), shortFields);
    sqlite3_stmt* stmt = db.statement(db.selectRows(shortFields));
    {
        StatementGuard guard(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            addRow(sorter, stmt, shortFields.size());
        if (rc != SQLITE_DONE)
            db.fail(rc, Source);
    }
    const std::vector<quint32> rows = sorter.sortedRows();
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (quint32 row : rows)
        keys.push_back(sorter.key(row));
    if (!later.empty())
        orderTies(db, later, sorter, rows, keys);
    return keys;
}

} // namespace dexil::detail
