/*
 * Builds and inspects glossary files through SQLite's C interface, apart from the store under
 * test. makeGlossary replaces the file, runs the schema and inserts the rows in one transaction,
 * with bind choosing the SQLite type from the type of the QVariant; the overload for terms wraps
 * them as rows first. execSql and querySql open a connection of their own for one call, so they
 * see what is committed to the file and hold no lock once they return.
 */
#include "glossary_fixture.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace dexil::test {

namespace {

sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open test database");
    return db;
}

// `index` counts from 1, as SQLite numbers its parameters. Integers and booleans become integers,
// doubles stay doubles, and whatever else is not null goes in as UTF-8 text.
void bind(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
               value.typeId() == QMetaType::Bool) {
        sqlite3_bind_int64(stmt, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, index, value.toDouble());
    } else {
        const QByteArray text = value.toString().toUtf8();
        // The bytes belong to a local array, so SQLITE_TRANSIENT is needed: SQLite copies them
        // before the array is destroyed at the end of this block.
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

} // namespace

void makeGlossary(const QString& path, const std::vector<RawRecord>& rows)
{
    QFile schemaFile(QStringLiteral(DEXIL_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read schema");
    const QByteArray schema = schemaFile.readAll();

    QFile::remove(path);
    sqlite3* db = openRaw(path);
    if (sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Without a transaction each insert would be a commit of its own, far too slow for the
    // thousands of rows some tests store.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TPNote (ShortDesc, Note830, Log, category, subcategory, "
                       "PubFlag, NewFlag, EntryDate, ExpireDate) VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (const RawRecord& row : rows) {
        // The order has to match the column list of the INSERT: index 0 goes to parameter 1, index
        // 8 to parameter 9.
        const QVariant values[] = {row.shortDesc, row.note830,     row.log,
                                   row.category,  row.subcategory, row.pubFlag,
                                   row.newFlag,   row.entryDate,   row.expireDate};
        for (int i = 0; i < 9; ++i)
            bind(insert, i + 1, values[i]);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // A statement that has run takes no new values until it is reset.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void makeGlossary(const QString& path, const std::vector<QString>& terms)
{
    std::vector<RawRecord> rows;
    for (const QString& term : terms) {
        RawRecord row;
        row.shortDesc = term;
        rows.push_back(row);
    }
    makeGlossary(path, rows);
}

void execSql(const QString& path, const QString& sql)
{
    sqlite3* db = openRaw(path);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases it, so that the connection can be closed before the
    // exception is thrown.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

QString querySql(const QString& path, const QString& sql)
{
    sqlite3* db = openRaw(path);
    sqlite3_stmt* stmt = nullptr;
    QString result;
    // A statement that does not compile and a query without rows both leave `result` empty, which
    // stays distinct from the text <null> given for a stored NULL.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        result =
            sqlite3_column_type(stmt, 0) == SQLITE_NULL
                ? QStringLiteral("<null>")
                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

} // namespace dexil::test
