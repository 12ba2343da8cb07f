/*
 * Tests the making of a new glossary by copying a template file. The template is looked for in the
 * program folder and the copy is made in the current folder; the fixture has these as one folder
 * until the last test parts them. Most tests compare the full list of files afterwards, so a
 * leftover or half-made file counts as a failure as much as a wrong message does.
 */
#include "cli_fixture.h"
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::TempFolder;

namespace {

// dexil-cli new, run in a scratch folder that holds the built template.
class CliNewTest : public test::CliFixture {
protected:
    // The scratch folder is the program folder as well by default, so the template put here is the
    // one the command finds.
    CliNewTest() { QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")); }

    // Sorted by name, so that the lists can be compared without regard to the order the file
    // system gives.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CliNewTest, CopiesTheTemplateOfTheCurrentFolderAndSaysSo)
{
    EXPECT_EQ(run({"new", "--name", "gloss"}), ExitSuccess);
    EXPECT_EQ(out, "Done creating file gloss\n");
    EXPECT_EQ(err, "");
    // The new glossary is a byte for byte copy, under the given name with .mdb added.
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")),
              TempFolder::read(QStringLiteral(DEXIL_TEMPLATE_FILE)));
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "gloss.mdb"}));

    // A .ldb file beside the template is copied along with it, under the new name.
    folder.write("dx-tpl.ldb", "lock");
    EXPECT_EQ(run({"new", "--name", "second"}), ExitSuccess);
    EXPECT_EQ(TempFolder::read(folder.file("second.ldb")), "lock");
}

TEST_F(CliNewTest, WithoutANameItIsAUsageError)
{
    EXPECT_EQ(run({"new"}), ExitUsage);
    EXPECT_EQ(err, "dexil-cli: new needs --name NAME\nTry 'dexil-cli --help'.\n");
    // Only the template is there, so nothing was made before the missing option was noticed.
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb"}));
}

TEST_F(CliNewTest, RefusalsAndFailuresGoToTheErrorOutputAndMakeNothing)
{
    folder.write("taken.mdb", "mine");
    // Each name breaks a different rule. "123456789" has nine characters, one more than allowed,
    // and "taken" is the file written just above.
    const struct {
        QString name;
        const char* message;
    } refused[] = {
        {"", "You need a filename, up to 30 characters first."},
        {"../gloss", "cannot hold the character /"},
        {"123456789", "at most 8 characters"},
        {"taken", "exists already"},
        {"dx-tpl", "the template itself"},
    };
    for (const auto& bad : refused) {
        EXPECT_EQ(run({"new", "--name", bad.name}), ExitFailure) << bad.name.toStdString();
        EXPECT_EQ(out, "");
        EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(bad.message)) << err.toStdString();
    }
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "taken.mdb"}));
    // The existing file must keep its content, not only its place in the list.
    EXPECT_EQ(TempFolder::read(folder.file("taken.mdb")), "mine");
    // files() sees only the scratch folder, so a copy that escaped to the folder above needs its
    // own check.
    EXPECT_FALSE(QFileInfo::exists(folder.file("../gloss.mdb")));

    // With the template gone even a good name must fail, and no empty gloss.mdb may be left
    // behind.
    QFile::remove(folder.file("dx-tpl.mdb"));
    EXPECT_EQ(run({"new", "--name", "gloss"}), ExitFailure);
    EXPECT_TRUE(err.contains("template database")) << err.toStdString();
    EXPECT_EQ(files(), (QStringList{"taken.mdb"}));
}

TEST_F(CliNewTest, TheTemplateIsTheProgramFoldersAndTheNewGlossaryComesHere)
{
    const TempFolder program;
    // The fixture hands runCli a function that reads this path when called, so a change here takes
    // effect at the next run.
    programFolderPath = program.path();
    // Another file of the template's name in the current folder is not the template.
    folder.write("dx-tpl.mdb", "not the template");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), program.file("dx-tpl.mdb")));

    EXPECT_EQ(run({"new", "--name", "gloss"}), ExitSuccess) << err.toStdString();
    // The bytes match the built template and not the decoy text in the current folder.
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")),
              TempFolder::read(QStringLiteral(DEXIL_TEMPLATE_FILE)));
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "gloss.mdb"}));
    // The program folder is only read from; the new glossary must not land there.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList{"dx-tpl.mdb"});

    // Without a program folder there is no template to copy.
    programFolderPath.clear();
    // An empty program folder must not fall back to the current one, where a file of the
    // template's name still lies.
    EXPECT_EQ(run({"new", "--name", "second"}), ExitFailure);
    EXPECT_TRUE(err.contains("template database")) << err.toStdString();
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "gloss.mdb"}));
}

} // namespace
