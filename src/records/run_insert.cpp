#include "run_insert.h"

#include "new_record.h"
#include "sqlite_connection.h"

#include <limits>
#include <sqlite3.h>

namespace dexil::detail {

namespace {

const QString Source = QStringLiteral("Dexil.RecordSet");

qint64 singleInteger(SqliteConnection& db, const std::string& sql)
{
    sqlite3_stmt* stmt = db.statement(sql);
    StatementGuard guard(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW)
        db.fail(rc, Source);
    return sqlite3_column_int64(stmt, 0);
}

} // namespace

// Binds a field of a record made ready by NewRecord; its texts are in
// UTF-8 already.
void RunInserter::bindField(sqlite3_stmt* stmt, int index, const NewRecord& record, int column,
                            QByteArray& spare)
{
    if (record.asUtf8_.test(column)) {
        const QByteArray& text = record.utf8_[column];
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
    } else {
        bindValue(stmt, index, record.values_[column], spare);
    }
}

// No trigger, no constraint (NOT NULL, CHECK, a key, a unique index, a
// foreign key), no generated column, not STRICT. Read again whenever the
// schema has changed.
bool RunInserter::plainTable(SqliteConnection& db)
{
    const auto schema = int(singleInteger(db, "PRAGMA schema_version"));
    if (schema == plainSchema_)
        return plain_;
    plain_ =
        singleInteger(db, "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                          "tbl_name = 'TPNote' COLLATE NOCASE) + (SELECT count(*) FROM "
                          "pragma_index_list('TPNote') WHERE \"unique\") + (SELECT count(*) FROM "
                          "pragma_table_xinfo('TPNote') WHERE \"notnull\" OR pk OR hidden) + "
                          "(SELECT count(*) FROM pragma_foreign_key_list('TPNote')) + (SELECT "
                          "count(*) FROM sqlite_master WHERE type = 'table' AND name = 'TPNote' "
                          "COLLATE NOCASE AND (sql LIKE '%check%' OR sql LIKE '%strict%'))") == 0;
    plainSchema_ = schema;
    return plain_;
}

RunStored RunInserter::insert(SqliteConnection& db, const std::vector<const NewRecord*>& records)
{
    if (records.empty())
        return {};
    const NewRecord& first = *records.front();
    const std::bitset<FieldCount>& written = first.dirty_;
    // The fields with one value in every record (a date, an empty
    // field) are bound once, as the first parameters.
    std::bitset<FieldCount> shared;
    std::vector<QByteArray> texts; // outlive the bindings
    return insertRows(
        db, qint64(records.size()),
        [&](qint64 rows) {
            const auto common = NewRun::sharedFields(records.data(), records.size());
            if (!common)
                return false;
            shared = *common;
            texts.resize(size_t(rows) * written.count());
            return true;
        },
        [&]() -> InsertStatement& {
            return insertSharing(db, written, shared, int(records.size()));
        },
        [&](sqlite3_stmt* stmt, const InsertStatement& insert, int& index) {
            for (int i = 0; i < insert.count; ++i) {
                const int column = insert.columns[i];
                if (shared.test(column)) {
                    bindField(stmt, index, first, column, texts[size_t(index - 1)]);
                    ++index;
                }
            }
            for (const NewRecord* record : records) {
                for (int i = 0; i < insert.count; ++i) {
                    const int column = insert.columns[i];
                    if (shared.test(column))
                        continue;
                    bindField(stmt, index, *record, column, texts[size_t(index - 1)]);
                    ++index;
                }
            }
        });
}

RunStored RunInserter::insert(SqliteConnection& db, const NewRecord& common, const NewTexts& rows,
                              qsizetype first, qsizetype count)
{
    if (count <= 0 || first < 0 || first + count > rows.size())
        return {};
    std::bitset<FieldCount> written = common.dirty_;
    std::array<int, FieldCount> textColumn;
    textColumn.fill(-1);
    const std::vector<Field>& fields = rows.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int at = fieldIndex(fields[i]);
        if (written.test(at))
            return {};
        written.set(at);
        textColumn[at] = int(i);
    }
    QByteArray spare; // outlives a binding of common's that needs it
    return insertRows(
        db, count, [](qint64) { return true; },
        [&]() -> InsertStatement& { return insertSharing(db, written, common.dirty_, int(count)); },
        [&](sqlite3_stmt* stmt, const InsertStatement& insert, int& index) {
            // The fields every record shares are bound once, first.
            for (int i = 0; i < insert.count; ++i) {
                const int column = insert.columns[i];
                if (textColumn[column] < 0)
                    bindField(stmt, index++, common, column, spare);
            }
            for (qsizetype record = first; record < first + count; ++record) {
                for (int i = 0; i < insert.count; ++i) {
                    const int column = insert.columns[i];
                    if (textColumn[column] < 0)
                        continue;
                    const QByteArrayView text = rows.text(record, std::size_t(textColumn[column]));
                    sqlite3_bind_text(stmt, index++, text.data(), int(text.size()), SQLITE_STATIC);
                }
            }
        });
}

RunStored RunInserter::insert(SqliteConnection& db, const NewRun& run)
{
    if (run.records_ == 0)
        return {};
    const NewRecord& common = run.common_;
    QByteArray spare; // outlives a binding of common's that needs it
    return insertRows(
        db, run.records_, [](qint64) { return true; },
        [&]() -> InsertStatement& {
            return insertSharing(db, run.written_, common.dirty_, int(run.records_));
        },
        [&](sqlite3_stmt* stmt, const InsertStatement& insert, int& index) {
            // The fields every record shares are bound once, first.
            for (int i = 0; i < insert.count; ++i) {
                const int column = insert.columns[i];
                if (common.dirty_.test(column))
                    bindField(stmt, index++, common, column, spare);
            }
            const char* const bytes = run.bytes_.data();
            qint64 start = 0;
            for (const NewRun::Cell& cell : run.cells_) {
                switch (cell.kind) {
                case NewRun::Cell::Text:
                    sqlite3_bind_text(stmt, index++, bytes + start, int(cell.value - start),
                                      SQLITE_STATIC);
                    start = cell.value;
                    break;
                case NewRun::Cell::Integer:
                    sqlite3_bind_int64(stmt, index++, cell.value);
                    break;
                case NewRun::Cell::Null:
                    sqlite3_bind_null(stmt, index++);
                    break;
                }
            }
        });
}

// The INSERT of `rows` records of the `written` fields whose `shared`
// fields are the same in every record: those are bound once, as the
// first parameters, and each record's others after them.
InsertStatement& RunInserter::insertSharing(SqliteConnection& db,
                                            const std::bitset<FieldCount>& written,
                                            const std::bitset<FieldCount>& shared, int rows)
{
    InsertStatement& insert = inserts_[{written.to_ulong(), shared.to_ulong(), rows}];
    if (insert.stmt)
        return insert;
    InsertStatement made;
    std::string names;
    std::array<int, FieldCount> sharedNumber{};
    int sharedCount = 0;
    for (int i = 0; i < FieldCount; ++i) {
        if (!written.test(i))
            continue;
        made.columns[made.count++] = i;
        names += (names.empty() ? "" : ", ") + fieldName(AllFields[i]).toStdString();
        if (shared.test(i))
            sharedNumber[i] = ++sharedCount;
    }
    int next = sharedCount;
    std::string values;
    for (int row = 0; row < rows; ++row) {
        values += row == 0 ? "(" : ", (";
        for (int i = 0; i < made.count; ++i) {
            const int column = made.columns[i];
            const int number = shared.test(column) ? sharedNumber[column] : ++next;
            values += (i == 0 ? "?" : ", ?") + std::to_string(number);
        }
        values += ")";
    }
    made.stmt = db.writeStatement("INSERT INTO TPNote (" + names + ") VALUES " + values);
    insert = made;
    return insert;
}

// Writes `rows` records with one INSERT; nothing is written when the table
// is not plain, `ready(rows)` says no, or the INSERT was refused as a
// whole. `statement` gives the INSERT, and `bind` binds its values from
// the index on.
template <typename Ready, typename Statement, typename Bind>
RunStored RunInserter::insertRows(SqliteConnection& db, qint64 rows, Ready ready,
                                  Statement statement, Bind bind)
{
    if (rows == 0 || !db.inTransaction())
        return {};
    // In one transaction with no write but these runs since the last,
    // the table is as plain as it was, and its largest row number is
    // the last run's: no other program writes while this one holds
    // the transaction's write lock.
    const bool asLastRun = lastRun_ && lastRun_->transactionsEnded == db.transactionsEnded() &&
                           lastRun_->writes == db.writeCount();
    if (!asLastRun && !plainTable(db))
        return {};
    if (!ready(rows))
        return {};
    // A plain table gives new rows the numbers after its largest one,
    // in order, until that reaches the largest possible.
    const qint64 largest =
        asLastRun ? lastRun_->largest
                  : singleInteger(db, "SELECT ifnull(max(" + db.rowNumber() + "), 0) FROM TPNote");
    if (largest > std::numeric_limits<qint64>::max() - rows)
        return {};
    InsertStatement& insert = statement();
    sqlite3_stmt* stmt = insert.stmt;
    StatementGuard guard(stmt);
    int index = 1;
    bind(stmt, insert, index);
    const int rc = sqlite3_step(stmt);
    db.noteWrite();
    if (rc != SQLITE_DONE) {
        // A transaction SQLite rolled back (a full disk) is for the caller
        // to report; otherwise nothing of the INSERT stays.
        RunStored failed;
        failed.rolledBack = !db.inTransaction();
        failed.rc = rc;
        return failed;
    }
    lastRun_ = RunState{db.transactionsEnded(), db.writeCount(), largest + rows};
    RunStored stored;
    stored.stored = true;
    stored.largestBefore = largest;
    return stored;
}

} // namespace dexil::detail
