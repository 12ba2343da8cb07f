#pragma once

#include "qt_printers.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <random>

namespace dexil::test {

// How one run of crash_child ended.
struct ChildRun {
    // Every whole line it wrote before it died.
    QByteArrayList lines;
    // Killed by the test's SIGKILL; false when it finished by itself.
    bool killed = false;
    // Set when it failed by itself (an exit status other than 0, another
    // signal, no output at all): the test reports it as a failure.
    QString failure;

    // The last line, or "" when there was none.
    QByteArray lastLine() const { return lines.isEmpty() ? QByteArray() : lines.last(); }
};

// Starts crash_child with the arguments (its stderr goes to errorFile),
// waits for its first line of output, lets it work `delay` more while its
// output is read, and kills it with SIGKILL. A child that ends before then
// is simply waited for.
ChildRun runAndKill(const QStringList& arguments, std::chrono::microseconds delay,
                    const QString& errorFile);

// The seed of a test's random kill moments: DEXIL_CRASH_SEED when set (to
// replay a failure), else a fresh one. Printed with every failure.
std::uint64_t crashSeed();

// A random delay of up to `most`, drawn from the generator.
std::chrono::microseconds randomDelay(std::mt19937_64& random, std::chrono::microseconds most);

// The rollback journal SQLite keeps beside a database while it writes.
QString journalOf(const QString& database);

// Whether the database has a hot journal: one whose header a crashed writer
// made valid before changing the database, so that the next open must roll
// the database back from it. A journal that starts with a zero byte was
// never made valid (the database file was not touched) and is ignored.
bool hasHotJournal(const QString& database);

// Copies a database and, when there is one, its journal, as the files stand
// after a crash: the copy is rolled back on its next open as the original
// would be.
void copyWithJournal(const QString& database, const QString& copy);

// "ok", or what PRAGMA integrity_check found, read through a connection of
// SQLite's own.
QString integrityCheck(const QString& database);

} // namespace dexil::test
