/*
 * Checks which folder the program works in and how that folder is filled, using throwaway
 * directory trees. The fixture builds a prefix, and its tests add a portable layout, an installed
 * one, or both. In most of them programLayout() reads the tree from the bin folder, and its result
 * goes to chooseProgramFolder() together with a documents folder and the names to seed. The
 * ProgramFolder that comes back is judged by its path, its error text and what is then on disk.
 * The seeding tests call prepareUserFolder() directly, with seed lists of their own.
 */
#include "platform/program_folder.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace dexil {
namespace {

using test::TempFolder;

// The help file is left out on purpose, so an installed start that copied it as well would show up
// in the folder listing.
QStringList seeds()
{
    return {"dx-tpl.mdb"};
}

// Hidden entries are included so that a leftover probe or partial file would break a comparison.
// The result is sorted by name, so expected lists must be written in that order. A missing folder
// also gives an empty list, so emptiness alone does not prove that the folder exists.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A prefix with an executable folder and an empty documents folder; an
// installed layout adds share/dexil with the template and the help file.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest()
    {
        QDir(root.path()).mkdir("bin");
        QDir(root.path()).mkdir("Documents");
        // This file is part of each expected listing of bin.
        root.write("bin/dexil", "program");
    }

    void portable()
    {
        // The size makes a copy that stopped partway visible, because the tests compare the whole
        // content.
        root.write("bin/dx-tpl.mdb", QByteArray(200000, 't'));
        root.write("bin/dexil.hlp", "help");
    }
    void installed()
    {
        // mkpath() creates share as well; mkdir() would fail because that parent does not exist
        // yet.
        QDir(root.path()).mkpath("share/dexil");
        root.write("share/dexil/dx-tpl.mdb", QByteArray(200000, 't'));
        root.write("share/dexil/dexil.hlp", "help");
    }

    QString bin() const { return root.file("bin"); }
    QString share() const { return root.file("share/dexil"); }
    QString documents() const { return root.file("Documents"); }
    QString userFolder() const { return root.file("Documents/Dexil"); }

    TempFolder root;
};

TEST_F(ProgramFolderTest, TheLayoutAloneSaysWhetherTheProgramIsInstalled)
{
    // share/dexil beside bin: installed, whatever else bin holds.
    portable();
    installed();
    const ProgramLayout layout = programLayout(bin());
    EXPECT_TRUE(layout.installed);
    EXPECT_EQ(layout.executableFolder, bin());
    // The data folder of an installed program is expected with symbolic links resolved, while the
    // executable folder comes back just as it was passed in.
    EXPECT_EQ(layout.dataFolder, QDir(share()).canonicalPath());
    EXPECT_EQ(helpFilePath(layout), QDir(share()).canonicalPath() + "/dexil.hlp");

    // A file of that name is no data folder.
    TempFolder other;
    QDir(other.path()).mkdir("bin");
    QDir(other.path()).mkdir("share");
    other.write("share/dexil", "not a folder");
    EXPECT_FALSE(programLayout(other.file("bin")).installed);
}

TEST_F(ProgramFolderTest, AProgramNotInstalledWorksInItsExecutablesFolder)
{
    portable();
    const ProgramLayout layout = programLayout(bin());
    EXPECT_FALSE(layout.installed);
    EXPECT_EQ(layout.dataFolder, bin());
    EXPECT_EQ(helpFilePath(layout), bin() + "/dexil.hlp");

    const ProgramFolder folder = chooseProgramFolder(layout, documents(), seeds());
    EXPECT_EQ(folder.path, bin());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_TRUE(entries(documents()).isEmpty()) << "the documents folder is left alone";
    EXPECT_EQ(entries(bin()), (QStringList{"dexil", "dexil.hlp", "dx-tpl.mdb"}))
        << "nothing is written beside the program";
}

TEST_F(ProgramFolderTest, APortableCopyThatCannotBeWrittenKeepsItsExecutablesFolder)
{
    // Whether bin can be written does not decide; the layout does.
    portable();
    // Only the write permission goes; the folder can still be listed and entered. For root the
    // permission does not block writing, but the expected result is the same.
    ASSERT_TRUE(QFile::setPermissions(bin(), QFile::ReadOwner | QFile::ExeOwner));
    const ProgramFolder folder = chooseProgramFolder(programLayout(bin()), documents(), seeds());
    // Restored before the checks, so that the files inside can be deleted again when the test
    // ends.
    QFile::setPermissions(bin(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(folder.path, bin());
    EXPECT_TRUE(entries(documents()).isEmpty());
}

TEST_F(ProgramFolderTest, AnInstalledProgramWorksInDocumentsDexilSeededWithTheTemplateOnly)
{
    // Even when bin could be written (root, a user's own prefix).
    installed();
    const ProgramFolder folder = chooseProgramFolder(programLayout(bin()), documents(), seeds());
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(userFolder()), QStringList{"dx-tpl.mdb"})
        << "the help file is read where it was installed";
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dx-tpl.mdb")), QByteArray(200000, 't'));
    EXPECT_EQ(entries(bin()), QStringList{"dexil"});
    EXPECT_EQ(entries(share()), (QStringList{"dexil.hlp", "dx-tpl.mdb"}));
}

TEST_F(ProgramFolderTest, TheUsersTemplateIsNeverReplacedByTheInstalledOne)
{
    installed();
    QDir(documents()).mkdir("Dexil");
    root.write("Documents/Dexil/dx-tpl.mdb", "the user's own template");
    // The second round is a later start, which finds the folder as the first one left it.
    for (int start = 0; start < 2; ++start) {
        const ProgramFolder folder =
            chooseProgramFolder(programLayout(bin()), documents(), seeds());
        EXPECT_EQ(folder.path, userFolder());
        EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dx-tpl.mdb")),
                  "the user's own template");
    }
}

TEST_F(ProgramFolderTest, SeedingCopiesMissingFilesWholeAndKeepsTheUsersOwn)
{
    portable();
    QDir(documents()).mkdir("Dexil");
    root.write("Documents/Dexil/dexil.hlp", "the user's own");
    root.write("Documents/Dexil/dexil.ini", "[Misc]\n");

    // One seed is missing from the user's folder and one is already there: the template arrives
    // with its 200000 bytes, while dexil.hlp keeps its own short text. dexil.ini is not a seed and
    // must stay as it was.
    const ProgramFolder folder =
        prepareUserFolder(userFolder(), bin(), {"dx-tpl.mdb", "dexil.hlp"});
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(userFolder()), (QStringList{"dexil.hlp", "dexil.ini", "dx-tpl.mdb"}));
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dx-tpl.mdb")), QByteArray(200000, 't'));
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dexil.hlp")), "the user's own");
    EXPECT_EQ(TempFolder::read(root.file("Documents/Dexil/dexil.ini")), "[Misc]\n");
}

TEST_F(ProgramFolderTest, SeedingCreatesTheFolderAndSkipsSeedsThatDoNotExist)
{
    portable();
    // Neither deep nor the Dexil folder in it exists, so the parents have to be created too. The
    // seed gone.hlp is absent from bin and must be passed over without an error text.
    const ProgramFolder folder =
        prepareUserFolder(root.file("Documents/deep/Dexil"), bin(), {"dx-tpl.mdb", "gone.hlp"});
    EXPECT_EQ(folder.path, root.file("Documents/deep/Dexil"));
    EXPECT_TRUE(folder.errorText.isEmpty());
    EXPECT_EQ(entries(folder.path), QStringList{"dx-tpl.mdb"});
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeCreatedIsReported)
{
    installed();
    // A plain file holding the folder's name makes creation fail for root too, which a removed
    // permission would not.
    root.write("Documents/Dexil", "a file in the way");
    const ProgramFolder folder = chooseProgramFolder(programLayout(bin()), documents(), seeds());
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_TRUE(folder.errorText.contains(userFolder())) << folder.errorText.toStdString();
    EXPECT_EQ(TempFolder::read(userFolder()), "a file in the way");
}

TEST_F(ProgramFolderTest, NoDocumentsFolderIsReported)
{
    installed();
    // The null string stands for a system that reports no documents folder. Only the presence of
    // an error text is checked, not its wording.
    const ProgramFolder folder = chooseProgramFolder(programLayout(bin()), QString(), seeds());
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
    // A path below a plain file cannot exist, so this must give false just as a missing name does.
    EXPECT_FALSE(isWritableFolder(root.file("afile/sub")));
}

} // namespace
} // namespace dexil
