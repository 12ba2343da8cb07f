#include "platform/piece_store.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace dexil {
namespace {

using test::TempFolder;

QByteArray pieceNumber(int n)
{
    // Pieces of many sizes, some empty, some larger than a read-ahead, one
    // with a zero byte.
    if (n % 50 == 7)
        return {};
    if (n == 333)
        return QByteArray(300 << 10, 'L');
    return QByteArray::number(n) + QByteArray(n % 613, char('a' + n % 26)) + '\0' + "|";
}

// Pieces come back as they were given, in any order: those kept in memory
// and those past the bound, in the file, read one by one or in a row.
TEST(PieceStores, GiveBackEveryPieceInAnyOrderFromMemoryAndFromTheFile)
{
    TempFolder folder;
    constexpr int Count = 3000;
    for (const std::size_t memory :
         {std::size_t(0), std::size_t(100) << 10, std::size_t(64) << 20}) {
        int spills = 0;
        PieceStore store(memory, [&] {
            ++spills;
            return std::make_unique<SpillFile>(folder.path(), "Writing failed: ", "test");
        });
        store.reserve(Count);
        for (int n = 0; n < Count; ++n)
            store.add(pieceNumber(n));
        ASSERT_EQ(store.count(), std::uint32_t(Count));
        EXPECT_EQ(spills, memory >= (std::size_t(64) << 20) ? 0 : 1) << memory;

        std::vector<std::uint32_t> order(Count);
        std::iota(order.begin(), order.end(), 0u);
        std::vector<std::uint32_t> backwards(order.rbegin(), order.rend());
        std::vector<std::uint32_t> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        for (const auto* reads : {&order, &backwards, &shuffled}) {
            for (const std::uint32_t n : *reads)
                ASSERT_EQ(store.piece(n).toByteArray(), pieceNumber(int(n)))
                    << "piece " << n << " of a store keeping " << memory << " bytes";
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(PieceStores, AFileThatCannotBeMadeFailsWithItsText)
{
    TempFolder folder;
    PieceStore store(4, [&] {
        return std::make_unique<SpillFile>(folder.file("missing"),
                                           "Writing \"x\" failed: ", "test");
    });
    store.add("abcd");
    try {
        store.add("e");
        FAIL() << "kept";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.text(), "Writing \"x\" failed: No such file or directory.");
    }
    EXPECT_EQ(store.piece(0), "abcd");
}

} // namespace
} // namespace dexil
