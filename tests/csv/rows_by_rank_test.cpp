#include "csv/rows_by_rank.h"
#include "temp_folder.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace dexil {
namespace {

using test::TempFolder;

QByteArray rowOf(std::uint32_t rank)
{
    // Rows of many sizes, one past a block, some empty.
    if (rank == 777)
        return QByteArray(300 << 10, 'L');
    if (rank % 41 == 5)
        return {};
    return QByteArray::number(rank) + QByteArray(rank % 301, 'x') + "\r\n";
}

// Rows given in any order come back in the order of their ranks, across
// buckets, from the file and from the blocks still in memory; a rank never
// given is left out, and the file goes with the store.
TEST(RowsByRank, GiveTheRowsBackInTheOrderOfTheirRanks)
{
    TempFolder folder;
    constexpr std::uint32_t Rows = 20000;
    std::vector<std::uint32_t> ranks(Rows);
    std::iota(ranks.begin(), ranks.end(), 0u);
    std::shuffle(ranks.begin(), ranks.end(), std::mt19937(3));
    {
        RowsByRank rows(Rows, [&] {
            return std::make_unique<SpillFile>(folder.path(), "Writing failed: ", "test");
        });
        for (const std::uint32_t rank : ranks) {
            if (rank != 12345)
                rows.add(rank, rowOf(rank));
        }
        QByteArray expected;
        for (std::uint32_t rank = 0; rank < Rows; ++rank) {
            if (rank != 12345)
                expected += rowOf(rank);
        }
        QByteArray written;
        EXPECT_TRUE(rows.writeInOrder([&](QByteArrayView row) {
            written += row;
            return true;
        }));
        EXPECT_TRUE(written == expected);

        // A write that fails stops the rest.
        int calls = 0;
        EXPECT_FALSE(rows.writeInOrder([&](QByteArrayView) { return ++calls < 3; }));
        EXPECT_EQ(calls, 3);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace dexil
