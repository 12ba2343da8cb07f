// An import killed with SIGKILL at random moments, twenty times over, on one
// glossary file: every batch the import reported committed must be there.
#include "crash_plan.h"
#include "crash_support.h"
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace dexil;
using namespace std::chrono_literals;

namespace {

constexpr int Runs = 20;
constexpr qint64 ListEntries = 150'000;
const std::vector<QString> KeptTerms{"kept before the imports", "also kept", "kept too"};

// The batch times of the runs that do not use the program's own: from a
// commit after every record to fifty commits a second.
constexpr qint64 BatchChoices[] = {0, 1, 2, 5, 20};

// What one run left in the glossary.
struct Outcome {
    qint64 records = 0;      // records of the run found in the file
    bool hadJournal = false; // the kill left a hot journal
};

// Reads the glossary after a kill the way the program does: Database::open
// rolls back a hot journal, so SQLite's own integrity check comes after it,
// on what the program will work with. The file must hold the kept records,
// then each earlier run's records as found after that run (their terms; the
// definitions were read when they were new), then this run's records: the
// list's entries from 0 on, at least `reported` of them, and nothing after.
Outcome checkGlossary(const QString& path, const std::vector<qint64>& earlierRuns, qint64 reported,
                      bool finished)
{
    Outcome outcome;
    outcome.hadJournal = test::hasHotJournal(path);
    try {
        Database database = Database::open(path);
        RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
        qint64 row = 0;
        for (const QString& term : KeptTerms) {
            if (set.atEnd() || set.text(u"ShortDesc") != term) {
                ADD_FAILURE() << "kept record " << row << " is lost or changed";
                return outcome;
            }
            set.moveNext();
            ++row;
        }
        // Runs follow one another in rowid order; each starts at entry 0.
        const auto checkEntry = [&](qint64 i, size_t run) {
            const QString term = set.value(Field::ShortDesc).toString();
            const bool thisRun = run == earlierRuns.size();
            const QString definition = thisRun ? set.value(Field::Note830).toString() : QString();
            if (term != crash::listTerm(i) ||
                (thisRun && definition != crash::storedDefinition(i))) {
                ADD_FAILURE() << "row " << row << " holds \"" << term.toStdString() << "\" ("
                              << definition.toStdString() << ") where entry " << i << " of run "
                              << run << " belongs";
                return false;
            }
            set.moveNext();
            ++row;
            return true;
        };
        for (size_t run = 0; run < earlierRuns.size(); ++run) {
            for (qint64 i = 0; i < earlierRuns[run]; ++i) {
                if (set.atEnd()) {
                    ADD_FAILURE() << "run " << run << " lost its records from entry " << i << " on";
                    return outcome;
                }
                if (!checkEntry(i, run))
                    return outcome;
            }
        }
        // This run's records end the file.
        for (; !set.atEnd(); ++outcome.records) {
            if (!checkEntry(outcome.records, earlierRuns.size()))
                return outcome;
        }
        EXPECT_EQ(set.recordCount(), row);
    } catch (const DexilError& error) {
        ADD_FAILURE() << "Dexil cannot read the glossary: " << error.text().toStdString();
        return outcome;
    }
    EXPECT_GE(outcome.records, reported) << "records reported committed are lost";
    EXPECT_LE(outcome.records, ListEntries);
    if (finished) {
        EXPECT_EQ(outcome.records, ListEntries) << "a finished import is incomplete";
    }
    EXPECT_FALSE(test::hasHotJournal(path)) << "the hot journal was not rolled back";
    EXPECT_EQ(test::integrityCheck(path), "ok");
    return outcome;
}

TEST(ImportCrashTest, AnImportKilledAtRandomMomentsKeepsEveryBatchItReportedCommitted)
{
    const std::uint64_t seed = test::crashSeed();
    std::mt19937_64 random(seed);
    const test::TempFolder folder;
    const QString list = folder.write("list.htm", crash::definitionList(ListEntries));
    const QString db = folder.file("glossary.mdb");
    const QString copy = folder.file("checked.mdb");
    test::makeGlossary(db, KeptTerms);

    // One file throughout: each run starts on what the crash before it left,
    // rolled back either by the test or by the next run itself, so recovery
    // is tested as well as the writing that follows it.
    std::vector<qint64> runs;
    int killed = 0;
    int journals = 0;
    for (int run = 0; run < Runs; ++run) {
        // Two runs import as the program does, with its batch time; the
        // others commit far more often, so that kills land near commits (and
        // the file, read whole after every kill, grows more slowly).
        const bool programBatches = run % 10 == 9;
        const qint64 batchMs = BatchChoices[random() % std::size(BatchChoices)];
        const auto delay = test::randomDelay(random, 300ms);
        // Every other run is checked on a copy, leaving the hot journal for
        // the next run to roll back.
        const bool onCopy = run % 2 == 1;
        SCOPED_TRACE(QStringLiteral("DEXIL_CRASH_SEED=%1, run %2, batch %3, kill %4 us after the "
                                    "first commit")
                         .arg(seed)
                         .arg(run)
                         .arg(programBatches ? QStringLiteral("of the program")
                                             : QStringLiteral("%1 ms").arg(batchMs))
                         .arg(delay.count())
                         .toStdString());

        QStringList arguments{"import", "--db", db, "--in", list};
        if (!programBatches)
            arguments << "--batch-ms" << QString::number(batchMs);
        const test::ChildRun child = test::runAndKill(arguments, delay, folder.file("stderr"));

        ASSERT_EQ(child.failure, "");
        killed += child.killed;

        const QByteArray last = child.lastLine();
        const bool finished = last.startsWith("done ");
        bool isNumber = false;
        const qint64 reported = (finished ? last.mid(5) : last).toLongLong(&isNumber);
        ASSERT_TRUE(isNumber) << "the child's last line: " << last.toStdString();

        if (onCopy)
            test::copyWithJournal(db, copy);
        const Outcome outcome = checkGlossary(onCopy ? copy : db, runs, reported, finished);
        if (::testing::Test::HasFailure())
            return;
        journals += outcome.hadJournal;
        runs.push_back(outcome.records);
    }
    qint64 total = 0;
    for (qint64 records : runs)
        total += records;
    std::printf("%d of %d runs killed mid-import, %d left a hot journal, %lld records in all\n",
                killed, Runs, journals, static_cast<long long>(total));
    // Runs the child finished before its kill test nothing of the crash.
    EXPECT_GT(killed, Runs / 2) << "too few runs were killed mid-import";
}

} // namespace
