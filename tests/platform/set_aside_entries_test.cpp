#include "platform/set_aside_entries.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace dexil {
namespace {

// Entries of many sizes, one past a block, in more groups than are kept apart.
std::vector<std::pair<QByteArray, std::uint32_t>> someEntries()
{
    std::vector<std::pair<QByteArray, std::uint32_t>> entries;
    for (int i = 0; i < 3000; ++i) {
        const int size = i == 1234 ? 100000 : 1 + (i * 37) % 700;
        const QByteArray lines =
            QByteArray::number(i) + ':' + QByteArray(size, char('a' + i % 26)) + "\r\n";
        entries.emplace_back(lines, std::uint32_t(i % 7 == 0 ? 100 + i % 50 : i % 5));
    }
    return entries;
}

TEST(SetAsideEntries, GiveEachEntryBackInAnyOrder)
{
    test::TempFolder folder;
    const auto entries = someEntries();
    SetAsideEntries kept(std::make_unique<SpillFile>(folder.path(), "failed: ", "test"), true);
    for (const auto& [lines, group] : entries)
        kept.add(lines, group);
    ASSERT_EQ(kept.count(), entries.size());

    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t n = 0; n < order.size(); ++n)
        order[n] = n;
    // Group by group in the order they came (as a page by category reads
    // them), backwards, and at random.
    std::vector<std::uint32_t> byGroup = order;
    std::stable_sort(byGroup.begin(), byGroup.end(), [&](std::uint32_t a, std::uint32_t b) {
        return entries[a].second < entries[b].second;
    });
    std::vector<std::uint32_t> backwards(order.rbegin(), order.rend());
    std::vector<std::uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const auto* reading : {&byGroup, &backwards, &shuffled, &order}) {
        for (const std::uint32_t n : *reading)
            ASSERT_EQ(kept.entry(n).toByteArray(), entries[n].first) << n;
    }
}

// Runs of entries read together hold the entries asked for, in order, and
// entries of a group read in the order they came come many at a time.
TEST(SetAsideEntries, GiveRunsOfEntriesThatLieTogether)
{
    test::TempFolder folder;
    auto inFewGroups = someEntries();
    for (size_t i = 0; i < inFewGroups.size(); ++i)
        inFewGroups[i].second = std::uint32_t(i % 3);
    auto inManyGroups = someEntries();
    for (const auto* entries : {&inFewGroups, &inManyGroups}) {
        SetAsideEntries kept(std::make_unique<SpillFile>(folder.path(), "failed: ", "test"), true);
        for (const auto& [lines, group] : *entries)
            kept.add(lines, group);
        std::vector<std::uint32_t> byGroup(entries->size());
        for (std::uint32_t n = 0; n < byGroup.size(); ++n)
            byGroup[n] = n;
        std::stable_sort(byGroup.begin(), byGroup.end(), [&](std::uint32_t a, std::uint32_t b) {
            return (*entries)[a].second < (*entries)[b].second;
        });
        std::vector<std::uint32_t> shuffled = byGroup;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
        for (const auto* reading : {&byGroup, &shuffled}) {
            QByteArray expected;
            for (const std::uint32_t n : *reading)
                expected += (*entries)[n].first;
            QByteArray got;
            size_t runs = 0;
            for (size_t i = 0; i < reading->size();) {
                size_t taken = 0;
                got += kept.entries(std::span(*reading).subspan(i), taken).toByteArray();
                ASSERT_GE(taken, 1u);
                i += taken;
                ++runs;
            }
            EXPECT_EQ(got, expected);
            if (entries == &inFewGroups && reading == &byGroup) {
                // A block holds hundreds of these entries.
                EXPECT_LT(runs, entries->size() / 50) << "entries of a group come in long runs";
            }
        }
    }
}

// A group read whole gives each of its entries in any order: from the
// file and from the block still being filled, groups past those kept apart
// with the last one.
TEST(SetAsideEntries, AGroupReadWholeGivesItsEntriesInAnyOrder)
{
    test::TempFolder folder;
    // Groups of several blocks each.
    std::vector<std::pair<QByteArray, std::uint32_t>> entries;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray lines = QByteArray::number(i) + ':' +
                                 QByteArray(500 + (i * 37) % 900, char('a' + i % 26)) + "\r\n";
        entries.emplace_back(lines, std::uint32_t(i % 7 == 0 ? 100 + i % 50 : i % 3));
    }
    SetAsideEntries kept(std::make_unique<SpillFile>(folder.path(), "failed: ", "test"), true);
    for (const auto& [lines, group] : entries)
        kept.add(lines, group);
    for (const std::uint32_t group : {0u, 2u, 100u, 149u}) {
        kept.readGroup(group);
        std::vector<std::uint32_t> members;
        for (std::uint32_t n = 0; n < entries.size(); ++n) {
            if (entries[n].second == group)
                members.push_back(n);
        }
        ASSERT_FALSE(members.empty()) << group;
        std::shuffle(members.begin(), members.end(), std::mt19937(group));
        for (const std::uint32_t n : members)
            ASSERT_EQ(kept.groupEntry(n).toByteArray(), entries[n].first) << n;
    }
}

TEST(SetAsideEntries, WriteAllGivesTheEntriesInTheOrderTheyCame)
{
    test::TempFolder folder;
    const auto entries = someEntries();
    QByteArray expected;
    for (const auto& entry : entries)
        expected += entry.first;
    for (bool inGroups : {false, true}) {
        SetAsideEntries kept(std::make_unique<SpillFile>(folder.path(), "failed: ", "test"),
                             inGroups);
        for (const auto& [lines, group] : entries)
            kept.add(lines, inGroups ? group : 0);
        QByteArray written;
        kept.writeAll([&](QByteArrayView lines) { written += lines; });
        EXPECT_EQ(written, expected) << inGroups;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace dexil
