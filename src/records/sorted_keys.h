#pragma once

#include "fields.h"

#include <QCollator>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace dexil::detail {

class SqliteConnection;

// The keys of every record in the order of the fields given, the first of
// them a short one, as "ORDER BY ifnull(field, '') COLLATE GLOSSARY, ...,
// rowid" gives them (a flag without ifnull). The short fields are read in
// the table's own order and sorted here: SQLite's own sort calls the
// collation for every comparison, while a field with few distinct values (a
// category) is compared here by its rank among them. The long fields after
// them (the definition, the notes) only order records equal in all the
// short ones, so only those records' long fields are read.
std::vector<qint64> sortedKeys(SqliteConnection& db, const std::vector<Field>& fields);

// The sort behind sortedKeys, for rows read some other way: each row's key
// and its values of the fields, as SQLite gives them, one row after another.
class RowSorter {
public:
    // `order` compares texts (glossaryCollator()); it is used by the thread
    // that sorts.
    RowSorter(const QCollator& order, const std::vector<Field>& fields);
    ~RowSorter();
    RowSorter(const RowSorter&) = delete;
    RowSorter& operator=(const RowSorter&) = delete;

    // Room for as many rows, when it is known.
    void reserve(qint64 rows);
    void startRow(qint64 key);
    // The row's value of the field at `at`: SQLite's type, then the number,
    // or the bytes of a text or blob.
    void addValue(size_t at, int type, qint64 integer, double real, const char* data, int length);

    qint64 size() const;
    qint64 key(quint32 row) const;
    // Compares each row added since the last call with the one before it
    // that has the same leading few-valued texts (a category), so that the
    // sort later knows where such rows run in order without comparing them
    // again. A thread that gathers the rows while another reads them does
    // this work ahead; it uses `order`, a collator of its own.
    void markRuns(const QCollator& order);
    // Puts the rows added since the last call among those sorted before,
    // in an order close to the sort's that costs no collation, so that
    // sortedRows is left to merge a few runs: a thread that gathers the rows
    // while another reads them does most of the sort meanwhile, whatever
    // order they come in. Rows led by a field of few values (a category)
    // are left to sortedRows.
    void sortAhead();
    // The numbers of the rows, from 0 in the order they came, sorted.
    std::vector<quint32> sortedRows();
    // Whether two rows have equal values of every field (after sortedRows).
    bool sameValues(quint32 a, quint32 b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace dexil::detail
