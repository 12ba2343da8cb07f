#include "platform/program_folder.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dexil {
namespace {

using test::TempFolder;

QStringList seeds()
{
    return {"dx-tpl.mdb", "dexil.hlp"};
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A program folder with its executable and both seed files, and an empty
// documents folder.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest()
    {
        QDir(root.path()).mkdir("bin");
        QDir(root.path()).mkdir("Documents");
        root.write("bin/dexil", "program");
        root.write("bin/dx-tpl.mdb", QByteArray(200000, 't'));
        root.write("bin/dexil.hlp", "help");
    }

    QString bin() const { return root.file("bin"); }
    QString documents() const { return root.file("Documents"); }
    QString userFolder() const { return root.file("Documents/Dexil"); }

    TempFolder root;
};

TEST_F(ProgramFolderTest, IsTheExecutablesFolderWhenItIsWritable)
{
    const ProgramFolder folder = chooseProgramFolder(bin(), documents(), seeds());
    EXPECT_EQ(folder.path, bin());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_TRUE(entries(documents()).isEmpty()) << "the documents folder is left alone";
    EXPECT_EQ(entries(bin()), (QStringList{"dexil", "dexil.hlp", "dx-tpl.mdb"}))
        << "the writability probe leaves nothing behind";
}

TEST_F(ProgramFolderTest, IsTheDocumentsDexilFolderWhenTheExecutablesFolderCannotBeWritten)
{
    // A folder that does not exist cannot be written, whoever runs the test.
    const ProgramFolder folder = chooseProgramFolder(root.file("gone"), documents(), seeds());
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_TRUE(QFileInfo(userFolder()).isDir());
    EXPECT_TRUE(entries(userFolder()).isEmpty()) << "no seed files exist to copy";
}

TEST_F(ProgramFolderTest, IsSeededFromAReadOnlyExecutablesFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root; the seeding itself is tested below";
    ASSERT_TRUE(QFile::setPermissions(bin(), QFile::ReadOwner | QFile::ExeOwner));
    const ProgramFolder folder = chooseProgramFolder(bin(), documents(), seeds());
    QFile::setPermissions(bin(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(userFolder()), (QStringList{"dexil.hlp", "dx-tpl.mdb"}));
}

TEST_F(ProgramFolderTest, SeedingCopiesMissingFilesWholeAndKeepsTheUsersOwn)
{
    QDir(documents()).mkdir("Dexil");
    root.write("Documents/Dexil/dexil.hlp", "the user's own");
    root.write("Documents/Dexil/dexil.ini", "[Misc]\n");

    const ProgramFolder folder = prepareUserFolder(userFolder(), bin(), seeds());
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(userFolder()), (QStringList{"dexil.hlp", "dexil.ini", "dx-tpl.mdb"}));
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dx-tpl.mdb")), QByteArray(200000, 't'));
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dexil.hlp")), "the user's own");
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dexil.ini")), "[Misc]\n");
}

TEST_F(ProgramFolderTest, SeedingCreatesTheFolderAndSkipsSeedsThatDoNotExist)
{
    QFile::remove(root.file("bin/dexil.hlp"));
    const ProgramFolder folder =
        prepareUserFolder(root.file("Documents/deep/Dexil"), bin(), seeds());
    EXPECT_EQ(folder.path, root.file("Documents/deep/Dexil"));
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(folder.path), QStringList{"dx-tpl.mdb"});
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeCreatedIsReported)
{
    root.write("Documents/Dexil", "a file in the way");
    const ProgramFolder folder = chooseProgramFolder(root.file("gone"), documents(), seeds());
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_TRUE(folder.errorText.contains(userFolder())) << folder.errorText.toStdString();
    EXPECT_EQ(TempFolder::read(userFolder()), "a file in the way");
}

TEST_F(ProgramFolderTest, NoDocumentsFolderIsReported)
{
    const ProgramFolder folder = chooseProgramFolder(root.file("gone"), QString(), seeds());
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_FALSE(folder.errorText.isEmpty());
}

TEST(WritableFolder, IsOnlyAnExistingFolderThatTakesAFile)
{
    TempFolder root;
    root.write("afile", "x");
    EXPECT_TRUE(isWritableFolder(root.path()));
    EXPECT_FALSE(isWritableFolder(root.file("afile")));
    EXPECT_FALSE(isWritableFolder(root.file("missing")));
    EXPECT_FALSE(isWritableFolder(root.file("afile/sub")));
}

} // namespace
} // namespace dexil
