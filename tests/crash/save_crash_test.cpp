// A loop of Saves through the record store (new records, edits, deletions,
// each its own commit), killed with SIGKILL at random moments twenty times
// over on one glossary: every change reported committed must be there, and
// nothing else may have changed.
#include "crash_plan.h"
#include "crash_support.h"
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace dexil;
using namespace std::chrono_literals;
using crash::RecordValues;
using crash::SaveStep;

namespace {

constexpr int Runs = 20;

using Glossary = std::vector<RecordValues>;

// Text form of a value, used both to compare records and to print them. The type name is part of
// it, so the number 1 and the text "1" differ ("int 1" against "QString 1"), while an invalid and
// a null variant both read as <empty>.
std::string shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return "<empty>";
    // Qt::ISODate writes whole seconds, so two dates that differ only in milliseconds count as the
    // same.
    if (value.typeId() == QMetaType::QDateTime)
        return "date " + value.toDateTime().toString(Qt::ISODate).toStdString();
    return std::string(value.typeName()) + ' ' + value.toString().toStdString();
}

std::string shown(const RecordValues& record)
{
    std::string text;
    for (Field field : AllFields)
        text += fieldName(field).toStdString() + '=' + shown(record[field]) + "; ";
    return text;
}

// Compares through shown() and not with QVariant's own ==, so an invalid and a null value match
// here, and a field that came back with another type does not.
bool sameRecord(const RecordValues& a, const RecordValues& b)
{
    return std::all_of(AllFields.begin(), AllFields.end(),
                       [&](Field field) { return shown(a[field]) == shown(b[field]); });
}

// The four-iterator form of std::equal also returns false when the lengths differ, so a lost or an
// extra record at the end is noticed.
bool sameGlossary(const Glossary& a, const Glossary& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord);
}

// Where the two differ first, for a failure message.
std::string firstDifference(const Glossary& found, const Glossary& expected)
{
    // Runs to the longer of the two lists; where one has ended, its side reads "nothing", which
    // names a missing or surplus record by its index.
    for (size_t i = 0; i < std::max(found.size(), expected.size()); ++i) {
        const std::string f = i < found.size() ? shown(found[i]) : "nothing";
        const std::string e = i < expected.size() ? shown(expected[i]) : "nothing";
        if (f != e)
            return "record " + std::to_string(i) + " is " + f + "\n  expected " + e;
    }
    return "no difference";
}

// The glossary after one more step of the loop.
void applyStep(Glossary& glossary, const SaveStep& step)
{
    if (step.kind == SaveStep::Kind::New) {
        RecordValues record;
        for (const auto& [field, value] : step.values)
            record[field] = value;
        // A new record goes to the end, because readGlossary reads in natural order and the
        // comparison is made place by place.
        glossary.push_back(record);
        return;
    }
    // The step names its record by term; if two records shared one, the first would be taken.
    const auto found = std::find_if(glossary.begin(), glossary.end(), [&](const RecordValues& r) {
        return r[Field::ShortDesc].toString() == step.term;
    });
    // An ASSERT leaves only this function, before the end iterator is used. The callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE so that the test stops as well.
    ASSERT_NE(found, glossary.end()) << "the plan changes a record it never made";
    if (step.kind == SaveStep::Kind::Delete) {
        glossary.erase(found);
        return;
    }
    // Fields the step does not name keep their values.
    for (const auto& [field, value] : step.values)
        (*found)[field] = value;
}

// Every record through the program's own reading, in natural order.
Glossary readGlossary(const QString& path)
{
    Glossary glossary;
    // Database and set are local to this function, so both are gone before the test looks for a
    // hot journal again.
    Database database = Database::open(path);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    for (; !set.atEnd(); set.moveNext()) {
        RecordValues record;
        for (Field field : AllFields)
            record[field] = set.value(field);
        glossary.push_back(record);
    }
    return glossary;
}

TEST(SaveCrashTest, ALoopOfSavesKilledAtRandomMomentsKeepsEveryCommittedChange)
{
    // One generator gives the delays of all runs. The seed stands in the trace of each failure, so
    // the same delays can be drawn again, though the step a kill hits still depends on timing.
    const std::uint64_t seed = test::crashSeed();
    std::mt19937_64 random(seed);
    const test::TempFolder folder;
    const QString db = folder.file("glossary.mdb");
    const QString copy = folder.file("checked.mdb");

    // The expected content, carried from run to run; rows holds the same seed records in raw form
    // for building the file.
    Glossary glossary;
    std::vector<test::RawRecord> rows;
    for (int i = 0; i < crash::SeedRecords; ++i) {
        const RecordValues seedRecord = crash::seedRecord(i);
        glossary.push_back(seedRecord);
        test::RawRecord row;
        row.shortDesc = seedRecord[Field::ShortDesc];
        row.note830 = seedRecord[Field::Note830];
        row.category = seedRecord[Field::Category];
        row.pubFlag = 1;
        row.newFlag = 0;
        row.entryDate = storedDate(seedRecord[Field::EntryDate].toDateTime());
        rows.push_back(row);
    }
    test::makeGlossary(db, rows);
    // Checks the starting point before the first kill, including the two flags set by hand above.
    // A mismatch here is no result of a crash.
    ASSERT_TRUE(sameGlossary(readGlossary(db), glossary))
        << firstDifference(readGlossary(db), glossary);

    // One file throughout, as in the import test: each run works on what the
    // crash before it left.
    int journals = 0;
    int steps = 0;
    for (int run = 0; run < Runs; ++run) {
        const auto delay = test::randomDelay(random, 300ms);
        // Odd runs check a copy. The recovery then happens in the copy, and the glossary itself
        // keeps whatever journal the kill left, so the next child is the one that has to open it
        // in that state. Even runs let this process recover the file.
        const bool onCopy = run % 2 == 1;
        SCOPED_TRACE(QStringLiteral("DEXIL_CRASH_SEED=%1, run %2, kill %3 us after the first save")
                         .arg(seed)
                         .arg(run)
                         .arg(delay.count())
                         .toStdString());
        const test::ChildRun child = test::runAndKill(
            {"save", "--db", db, "--run", QString::number(run)}, delay, folder.file("stderr"));
        ASSERT_EQ(child.failure, "");
        ASSERT_TRUE(child.killed) << "the loop of Saves never ends by itself";
        bool isNumber = false;
        const int lastStep = child.lastLine().toInt(&isNumber);
        ASSERT_TRUE(isNumber) << "the child's last line: " << child.lastLine().toStdString();
        // Steps count from 0 and each prints one line: a last line of 41 needs 42 lines.
        ASSERT_EQ(qsizetype(lastStep + 1), child.lines.size()) << "a step went unreported";

        // What the reported steps made, and the same with the step under way
        // when the kill came, in case it was committed but not yet reported.
        Glossary reported = glossary;
        for (int step = 0; step <= lastStep; ++step)
            ASSERT_NO_FATAL_FAILURE(applyStep(reported, crash::saveStep(run, step)));
        Glossary oneMore = reported;
        ASSERT_NO_FATAL_FAILURE(applyStep(oneMore, crash::saveStep(run, lastStep + 1)));

        if (onCopy)
            test::copyWithJournal(db, copy);
        const QString checked = onCopy ? copy : db;
        // Counted before the reading below, which is expected to roll the journal back.
        journals += test::hasHotJournal(checked);
        Glossary found;
        try {
            found = readGlossary(checked);
        } catch (const DexilError& error) {
            FAIL() << "Dexil cannot read the glossary: " << error.text().toStdString();
        }
        EXPECT_FALSE(test::hasHotJournal(checked)) << "the hot journal was not rolled back";
        EXPECT_EQ(test::integrityCheck(checked), "ok");
        // The expected content follows whichever state was found, since the next run builds on it.
        // Keeping the reported state when one more step had been committed would make every later
        // comparison wrong.
        if (sameGlossary(found, reported)) {
            glossary = reported;
        } else if (sameGlossary(found, oneMore)) {
            glossary = oneMore;
        } else {
            FAIL() << "the glossary is not what steps 0 to " << lastStep
                   << " (or one more) made: " << firstDifference(found, reported);
        }
        // The EXPECT checks above do not end the test by themselves; without this, later runs
        // would go on from a damaged file and bury the first failure.
        if (::testing::Test::HasFailure())
            return;
        steps += lastStep + 1;
    }
    std::printf("%d steps reported over %d runs, %d kills left a hot journal, %zu records\n", steps,
                Runs, journals, glossary.size());
}

} // namespace
