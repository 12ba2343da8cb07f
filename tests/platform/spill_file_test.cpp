#include "platform/spill_file.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace dexil {
namespace {

using test::TempFolder;

// Bytes set aside read back from anywhere, written out or still waiting,
// and nothing is left in the folder.
TEST(SpillFiles, GiveBackWhatWasAppendedFromAnyOffset)
{
    TempFolder folder;
    QByteArray all;
    {
        SpillFile spill(folder.path(), "Writing failed: ", "test");
        // Pieces of odd sizes, past the size written out at once, and a zero byte.
        for (int i = 0; all.size() < (3 << 20) + 12345; ++i) {
            const QByteArray piece = QByteArray(i % 977 + 1, char('a' + i % 26)) + '\0';
            spill.append(piece);
            all += piece;
        }
        ASSERT_EQ(spill.size(), all.size());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "the file has no name";
        const struct {
            qint64 offset;
            qint64 length;
        } reads[] = {{0, 10}, {(1 << 20) - 3, 7}, {all.size() - 20, 20}, {5, all.size() - 5}};
        for (const auto& r : reads) {
            QByteArray back(r.length, '-');
            spill.read(r.offset, r.length, back.data());
            EXPECT_EQ(back, all.mid(r.offset, r.length)) << r.offset;
        }
        // Appending after a read goes on where it left off.
        spill.append("tail");
        QByteArray tail(4, '-');
        spill.read(all.size(), 4, tail.data());
        EXPECT_EQ(tail, "tail");
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(SpillFiles, AFolderThatCannotTakeOneFailsWithTheOutputsText)
{
    TempFolder folder;
    try {
        SpillFile spill(folder.file("missing"), "Writing the page \"x\" failed: ", "test");
        FAIL() << "made";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::DiskError);
        EXPECT_EQ(error.text(), "Writing the page \"x\" failed: No such file or directory.");
    }
}

} // namespace
} // namespace dexil
