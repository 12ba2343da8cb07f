#pragma once

#include "qt_printers.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace dexil::test {

// Test glossaries made straight in SQLite, so the store is checked against
// files it did not write itself.
struct RawRecord {
    QVariant shortDesc{}, note830{}, log{}, category{}, subcategory{}, pubFlag{}, newFlag{},
        entryDate{}, expireDate{};
};

// Creates a glossary file with the program's schema and the given rows.
void makeGlossary(const QString& path, const std::vector<RawRecord>& rows = {});
// Creates a glossary whose rows hold only a short term each.
void makeGlossary(const QString& path, const std::vector<QString>& terms);

// Runs SQL on a file outside the store (to add columns, corrupt types, ...).
void execSql(const QString& path, const QString& sql);
// The first column of the first row of a query, as text ("<null>" for NULL).
QString querySql(const QString& path, const QString& sql);

} // namespace dexil::test
