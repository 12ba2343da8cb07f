/*
 * Runs searches and loads that work in the background and report through signals, and checks what
 * arrives, in which order and how often. A test connects its receivers, sets or loads an index,
 * starts a job and then runs the event loop until the signals have come. An index has to be in
 * place before a search starts, and a new search or a cancel silences the one before.
 */
#include "find/find_search.h"
#include "glossary_fixture.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

using namespace dexil;
using namespace dexil::test;

namespace {

// Runs the event loop until `done` holds or five seconds passed.
template <typename Done> bool waitFor(Done done)
{
    // The limit makes a signal that never comes a failed assertion instead of a test that hangs.
    // The result is false on a timeout, so callers assert it.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Entries follow the order of the text and not of the numbers: "term 10" comes before "term 2", so
// an entry number is not the number in its term.
std::shared_ptr<const FindIndex> numbered(int count)
{
    std::vector<FindRecord> records;
    records.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        records.push_back({i + 1, "term " + std::to_string(i), {}, {}, {}});
    return std::make_shared<const FindIndex>(std::move(records), false);
}

// What the signals brought: the entries of the latest search, and its end.
struct Received {
    // The connections keep a pointer to this object, so it must not be copied or moved while the
    // search can still emit.
    explicit Received(FindSearch& search)
    {
        QObject::connect(&search, &FindSearch::found, [this](const auto& more) {
            entries.insert(entries.end(), more.begin(), more.end());
            ++batches;
        });
        QObject::connect(&search, &FindSearch::finished, [this] { ++ends; });
    }
    std::vector<std::uint32_t> entries;
    int batches = 0;
    int ends = 0;
};

TEST(FindSearch, BringsEveryMatchInOrderAndEnds)
{
    FindSearch search;
    Received got(search);
    // Three full blocks and five entries more, so the search has to carry on across blocks and
    // finish a partial one.
    const auto index = numbered(3 * int(FindSearch::BlockSize) + 5);
    search.setIndex(index);
    // start() folds the text itself, unlike the index's own search below, which is given "term 1"
    // in folded form.
    search.start(QStringLiteral("TERM 1"), FindScope::Term);
    EXPECT_TRUE(search.searching());
    ASSERT_TRUE(waitFor([&] { return got.ends == 1; }));
    EXPECT_FALSE(search.searching());
    std::vector<std::uint32_t> expected;
    index->search("term 1", FindScope::Term, 0, index->size(), expected);
    EXPECT_EQ(got.entries, expected);
    EXPECT_GT(got.batches, 0);
}

TEST(FindSearch, ANewSearchDropsTheOneBefore)
{
    FindSearch search;
    Received got(search);
    search.setIndex(numbered(200000));
    // Every entry matches the first text: it would bring 200,000 entries.
    search.start(QString(), FindScope::Term);
    search.start(QStringLiteral("term 19999"), FindScope::Term);
    ASSERT_TRUE(waitFor([&] { return got.ends >= 1; }));
    // One more round of events lets a stray second end arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.ends, 1);
    // "term 19999" and "term 199990" to "term 199999".
    EXPECT_EQ(got.entries.size(), 11u);
}

TEST(FindSearch, CancelStopsTheSignals)
{
    FindSearch search;
    Received got(search);
    search.setIndex(numbered(1000));
    search.start(QStringLiteral("term"), FindScope::Term);
    search.cancel();
    // Cancelling takes effect at once, without waiting for the worker or the event loop.
    EXPECT_FALSE(search.searching());
    // The worker takes one job after the other: once a later search has
    // ended, anything the cancelled one sent would have arrived before.
    search.start(QStringLiteral("term 999"), FindScope::Term);
    ASSERT_TRUE(waitFor([&] { return got.ends >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(got.ends, 1);
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(search.index()->term(got.entries.front()), "term 999");
}

TEST(FindSearch, LoadsAGlossaryInTheBackgroundOrSaysWhyNot)
{
    TempFolder folder;
    const QString path = folder.file("terms.mdb");
    makeGlossary(path, std::vector<QString>{"Crème", "creme brulee", "tart"});
    FindSearch search;
    bool ready = false;
    std::optional<DexilError> failure;
    QObject::connect(&search, &FindSearch::indexReady, [&] { ready = true; });
    QObject::connect(&search, &FindSearch::loadFailed,
                     [&](const DexilError& error) { failure = error; });
    search.load(path, false);
    EXPECT_TRUE(search.loading());
    // Waits for either outcome, so a failed load shows at once and not after the full five
    // seconds.
    ASSERT_TRUE(waitFor([&] { return ready || failure; }));
    ASSERT_TRUE(ready);
    EXPECT_FALSE(search.loading());
    EXPECT_EQ(search.index()->size(), 3u);

    search.load(folder.file("missing.mdb"), false);
    // Waits for the failure alone, as ready is still true from the first load.
    ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->number(), ErrorNumber::FileNotFound);
    // The index read before stays in use.
    EXPECT_EQ(search.index()->size(), 3u);
}

// A search without an index is dropped quietly and sends no end, so a caller must not wait for
// one.
TEST(FindSearch, WithoutAnIndexNothingIsSearched)
{
    FindSearch search;
    Received got(search);
    search.start(QStringLiteral("x"), FindScope::Term);
    EXPECT_FALSE(search.searching());
    QCoreApplication::processEvents();
    EXPECT_EQ(got.ends, 0);
}

} // namespace
