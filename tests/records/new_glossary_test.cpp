/*
 * Checks how a new glossary file comes into being: its name must pass the name rules, and the
 * template dx-tpl.mdb is copied under that name, along with its .ldb lock file if there is one.
 * The creation tests share a fixture that puts a template in a temporary folder, calls
 * createGlossary there and turns a thrown DexilError into a number and a kept text. They compare
 * whole files and folder listings, so a wrong copy and a stray file both show. The tests of
 * firstGlossary add that an existing glossary.mdb is returned untouched.
 */
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/new_glossary.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::makeGlossary;
using dexil::test::TempFolder;

namespace {

TEST(NewGlossaryName, PlainNamesOfUpToEightCharactersAreAccepted)
{
    // The last name is eight characters beyond U+FFFF. A QString holds each of them as two UTF-16
    // units, so its size() is 16, and the name passes only if the limit counts characters rather
    // than units.
    for (const char* name :
         {"gloss", "a", "12345678", "my-terms", "a_b", "v1.2", "Glöss", "two word",
          "\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404\U0001D405\U0001D406\U0001D407"}) {
        const std::optional<DexilError> refused = newGlossaryNameProblem(QString::fromUtf8(name));
        EXPECT_FALSE(refused) << name << ": " << refused->text().toStdString();
    }
}

TEST(NewGlossaryName, AnEmptyNameAsksForOne)
{
    const std::optional<DexilError> refused = newGlossaryNameProblem(QString());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number(), ErrorNumber::InvalidFileName);
    EXPECT_EQ(refused->text(), "You need a filename, up to 30 characters first.");
}

TEST(NewGlossaryName, NamesThatAreNoPlainFileNameAreRefusedWithTheReason)
{
    // Each reason is a fragment that the message must contain, so the rest of the wording is free.
    // Where a name breaks two rules, the entry fixes which one has to be told: "..\x" has both two
    // dots and a backslash, and the text must name the backslash. U+202E, which turns the display
    // order of the text after it around, must get the same reason as a tab.
    const struct {
        QString name;
        const char* reason;
    } refused[] = {
        {"123456789", "at most 8 characters"},
        {QString::fromUtf8("\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404\U0001D405"
                           "\U0001D406\U0001D407\U0001D408"),
         "at most 8 characters"},
        {"a/b", "character /"},
        {"/tmp/x", "character /"},
        {"..\\x", "character \\"},
        {"a:b", "character :"},
        {"a*b", "character *"},
        {"a?b", "character ?"},
        {"a\"b", "character \""},
        {"a<b", "character <"},
        {"a|b", "character |"},
        {"..", "\"..\""},
        {"a..b", "\"..\""},
        {".gloss", "begin or end"},
        {"gloss.", "begin or end"},
        {" gloss", "begin or end"},
        {"gloss ", "begin or end"},
        {"a\tb", "control characters"},
        {"a\nb", "control characters"},
        {QString(QChar(0)) + "ab", "control characters"},
        {QStringLiteral("ab\u202Edm"), "control characters"},
    };
    for (const auto& bad : refused) {
        const std::optional<DexilError> problem = newGlossaryNameProblem(bad.name);
        // The assertion leaves the test here, because the lines below read through the optional
        // and need it to hold a value.
        ASSERT_TRUE(problem) << bad.name.toStdString();
        EXPECT_EQ(problem->number(), ErrorNumber::InvalidFileName) << bad.name.toStdString();
        EXPECT_TRUE(problem->text().contains(QString::fromUtf8(bad.reason)))
            << bad.name.toStdString() << ": " << problem->text().toStdString();
    }
}

class CreateGlossaryTest : public ::testing::Test {
protected:
    // The template gets a record, so its bytes differ from those of a glossary made with other
    // terms.
    CreateGlossaryTest() { makeGlossary(templateFile, {"sample"}); }

    // Takes `existing` before `open`, the other way round from createGlossary, since most tests
    // that set one of them set only `existing`. An empty `open` stands for no open database.
    QString create(const QString& name, ExistingTarget existing = ExistingTarget::Refuse,
                   const QString& open = QString())
    {
        return createGlossary(QDir(folder.path()), name, open, existing);
    }
    // The error number of a creation that must fail.
    int refusal(const QString& name, ExistingTarget existing = ExistingTarget::Refuse,
                const QString& open = QString())
    {
        // A creation that succeeds gives 0, which matches none of the expected error numbers. The
        // text is kept in lastError and is not cleared by a later success.
        try {
            create(name, existing, open);
        } catch (const DexilError& error) {
            lastError = error.text();
            return error.number();
        }
        return 0;
    }
    // Sorted by name, so the expected lists must be in that order too, with dx-tpl.ldb before
    // dx-tpl.mdb.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // Must stay declared before templateFile, whose initializer asks it for a path.
    TempFolder folder;
    QString templateFile = folder.file("dx-tpl.mdb");
    QString lastError;
};

TEST_F(CreateGlossaryTest, TheNewDatabaseIsACopyOfTheTemplateAndNoLockFileIsMadeWithoutOne)
{
    EXPECT_EQ(create("gloss"), folder.file("gloss.mdb"));
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")), TempFolder::read(templateFile));
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "gloss.mdb"}));
}

TEST_F(CreateGlossaryTest, TheTemplatesLockFileIsCopiedWhenItExists)
{
    folder.write("dx-tpl.ldb", "lock bytes\r\n");
    create("gloss");
    EXPECT_EQ(TempFolder::read(folder.file("gloss.ldb")), "lock bytes\r\n");
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")), TempFolder::read(templateFile));
}

TEST_F(CreateGlossaryTest, AMissingTemplateIsReportedAndNothingIsMade)
{
    QFile::remove(templateFile);
    EXPECT_EQ(refusal("gloss"), ErrorNumber::FileNotFound);
    EXPECT_TRUE(lastError.contains("template database")) << lastError.toStdString();
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CreateGlossaryTest, ARefusedNameMakesNothing)
{
    EXPECT_EQ(refusal("../gloss"), ErrorNumber::InvalidFileName);
    EXPECT_EQ(refusal(""), ErrorNumber::InvalidFileName);
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb"}));
    // files() sees only the folder itself, so a file that escaped to its parent has to be looked
    // for separately.
    EXPECT_FALSE(QFileInfo::exists(folder.file("../gloss.mdb")));
}

TEST_F(CreateGlossaryTest, NeitherExistingFileIsReplacedUnlessAsked)
{
    // With a lock file beside the template, a creation has two targets, and either one may be in
    // the way.
    folder.write("dx-tpl.ldb", "new lock");
    for (const char* existing : {"gloss.mdb", "gloss.ldb"}) {
        folder.write(existing, "old");
        EXPECT_EQ(refusal("gloss"), ErrorNumber::FileExists) << existing;
        EXPECT_TRUE(lastError.contains(existing)) << lastError.toStdString();
        EXPECT_EQ(TempFolder::read(folder.file(existing)), "old");
        QFile::remove(folder.file(existing));
        // The other target must not have been made before the refusal: with only gloss.ldb in the
        // way, a gloss.mdb left here would mean that the copying began too early.
        EXPECT_EQ(files(), (QStringList{"dx-tpl.ldb", "dx-tpl.mdb"})) << "a file was made";
    }
    folder.write("gloss.mdb", "old");
    folder.write("gloss.ldb", "old");
    create("gloss", ExistingTarget::Replace);
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")), TempFolder::read(templateFile));
    EXPECT_EQ(TempFolder::read(folder.file("gloss.ldb")), "new lock");
}

TEST_F(CreateGlossaryTest, NeitherTheOpenDatabaseNorTheTemplateIsEverReplaced)
{
    makeGlossary(folder.file("terms.mdb"), {"mine"});
    const QByteArray mine = TempFolder::read(folder.file("terms.mdb"));
    EXPECT_EQ(refusal("terms", ExistingTarget::Replace, folder.file("terms.mdb")),
              ErrorNumber::FileInUse);
    EXPECT_TRUE(lastError.contains("Dexil has open")) << lastError.toStdString();
    EXPECT_EQ(TempFolder::read(folder.file("terms.mdb")), mine);

    const QByteArray templateBytes = TempFolder::read(templateFile);
    // The name dx-tpl leads to the template's own path, so a replacement would overwrite the
    // source of the copy. Permission to replace does not lift this refusal.
    EXPECT_EQ(refusal("dx-tpl", ExistingTarget::Replace), ErrorNumber::FileInUse);
    EXPECT_TRUE(lastError.contains("template itself")) << lastError.toStdString();
    EXPECT_EQ(TempFolder::read(templateFile), templateBytes);
}

TEST_F(CreateGlossaryTest, TheFirstGlossaryIsMadeOnceFromTheTemplateAndThenFoundAgain)
{
    const QByteArray templateBytes = TempFolder::read(templateFile);
    EXPECT_EQ(firstGlossary(QDir(folder.path())), folder.file("glossary.mdb"));
    EXPECT_EQ(TempFolder::read(folder.file("glossary.mdb")), templateBytes);
    EXPECT_EQ(files(), (QStringList{"dx-tpl.mdb", "glossary.mdb"}));

    // Once it holds records of its own it is returned as it is.
    makeGlossary(folder.file("other.mdb"), {"mine"});
    // QFile::copy does not overwrite, so the glossary just made has to go before the other one can
    // take its name.
    ASSERT_TRUE(QFile::remove(folder.file("glossary.mdb")));
    ASSERT_TRUE(QFile::copy(folder.file("other.mdb"), folder.file("glossary.mdb")));
    const QByteArray mine = TempFolder::read(folder.file("glossary.mdb"));
    QFile::remove(templateFile);
    EXPECT_EQ(firstGlossary(QDir(folder.path())), folder.file("glossary.mdb"))
        << "no template is needed for a glossary that exists";
    EXPECT_EQ(TempFolder::read(folder.file("glossary.mdb")), mine);
}

TEST(FirstGlossary, OneThatCannotBeMadeIsToldAndLeavesNothingBehind)
{
    const struct {
        const char* name;
        std::function<void(const TempFolder&)> prepare;
        int number;
    } cases[] = {
        {"no template", [](const TempFolder& f) { QFile::remove(f.file("dx-tpl.mdb")); },
         ErrorNumber::FileNotFound},
        {"a lock file of its name in the way",
         [](const TempFolder& f) {
             // glossary.mdb itself is free here. Only the template's lock file finds its place
             // taken, and that alone must stop the creation.
             f.write("dx-tpl.ldb", "lock");
             f.write("glossary.ldb", "theirs");
         },
         ErrorNumber::FileExists},
        {"a link to nothing of its name",
         [](const TempFolder& f) {
             // QFileInfo::exists follows links and calls this name free, although the folder has
             // an entry for it. The error must come all the same, with the link left in place.
             ASSERT_TRUE(QFile::link(f.file("gone/x.mdb"), f.file("glossary.mdb")));
         },
         ErrorNumber::FileInUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        makeGlossary(folder.file("dx-tpl.mdb"), {"sample"});
        c.prepare(folder);
        // QDir::System is needed for the case with the link: without it Qt leaves a broken link
        // out of the listing.
        const auto listing = [&] {
            return QDir(folder.path())
                .entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
        };
        // Taken after prepare, so that the files a case puts in the way count as already there.
        const QStringList before = listing();
        try {
            firstGlossary(QDir(folder.path()));
            ADD_FAILURE() << "no error";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), c.number) << error.text().toStdString();
        }
        EXPECT_EQ(listing(), before);
        EXPECT_FALSE(QFileInfo(folder.file("glossary.mdb")).isFile());
    }
}

} // namespace
