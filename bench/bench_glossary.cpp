/*
 * Makes the glossaries the benchmarks run on and measures the memory they take. A large glossary
 * is written straight through SQLite from numbered records, so the same count gives the same
 * contents, and is kept under a name holding that count. A small one is copied from a template for
 * each use. Memory is measured between a start() and a later growth(), both of which read the
 * process's status from Linux.
 */
#include "bench_glossary.h"

#include <QDir>
#include <QFile>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>

namespace dexil::bench {

// For 42 this gives "glossary term 0000042 ", 22 characters, then 28 times x. The zeros make text
// order equal number order up to 9,999,999.
QString generatedTerm(int i)
{
    return QStringLiteral("glossary term %1 ")
        .arg(i, 7, 10, QLatin1Char('0'))
        .leftJustified(50, u'x');
}

QString generatedGlossary(int count)
{
    const QString folder = QStringLiteral(DEXIL_BENCH_DATA);
    const QString path = folder + QStringLiteral("/glossary-%1.mdb").arg(count);
    if (QFile::exists(path))
        return path;
    QDir().mkpath(folder);
    QFile schemaFile(QStringLiteral(DEXIL_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema missing");
    // Built under another name and renamed at the end, so an interrupted run leaves no half-filled
    // glossary to be reused.
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(building).constData(), &db);
    sqlite3_exec(db, schemaFile.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TPNote (ShortDesc, Note830, Log, category, subcategory, "
                       "PubFlag, NewFlag, EntryDate, ExpireDate) VALUES (?,?,?,?,?,?,?,"
                       "'2026-01-05 10:00:00',?)",
                       -1, &insert, nullptr);
    const QByteArray definition =
        QByteArray("A definition of a couple of sentences, as most glossary entries have. ")
            .repeated(3);
    for (int i = 0; i < count; ++i) {
        const QByteArray t = generatedTerm(i).toUtf8();
        // 40 is a multiple of 10, so the flags below follow the category: records with PubFlag 1
        // fill categories 3, 13, 23 and 33, expired ones 5, 15, 25 and 35.
        const QByteArray category = "category " + QByteArray::number(i % 40);
        // SQLite must copy `t` and `category`, which end with each pass; `definition` outlives the
        // statement.
        sqlite3_bind_text(insert, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, definition.constData(), int(definition.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "other notes", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, category.constData(), int(category.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "sub", -1, SQLITE_STATIC);
        // One in ten is not published, one in ten has expired.
        sqlite3_bind_int(insert, 6, i % 10 == 3 ? 1 : 0);
        sqlite3_bind_int(insert, 7, i % 7 == 0 ? 1 : 0);
        sqlite3_bind_text(insert, 8, i % 10 == 5 ? "2020-01-01 00:00:00" : "2099-04-05 10:00:00",
                          -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(building, path);
    return path;
}

void freshGlossary(const QString& db, const QString& templateFile)
{
    // QFile::copy does not overwrite an existing file.
    QFile::remove(db);
    QFile::copy(templateFile, db);
    QFile(db).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void PeakMemory::start()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    reset_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    // Read after the reset, so that both marks start from about the same size.
    before_ = statusKb("VmRSS:");
}

double PeakMemory::growth() const
{
    return reset_ ? double(statusKb("VmHWM:") - before_) * 1024 : -1;
}

qint64 PeakMemory::statusKb(QByteArrayView key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // With the key "VmRSS:", a line "VmRSS:    5120 kB" gives 5120.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace dexil::bench
