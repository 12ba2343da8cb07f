/*
 * Exercises copyGlossary and copyFileWhole on real SQLite files in a temporary folder. The fixture
 * makes a three-record source.mdb for each test, and a test then puts it into the state in
 * question: held by a second connection, switched to WAL mode, larger than a file size limit, or
 * facing a file that already has the target's name. Results are judged from outside, by comparing
 * file bytes, by listing the folder and by reading records back through the store or plain SQL.
 * Refusals are judged by their error number and by parts of the text a user would read.
 */
#include "file_size_limit.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/glossary_copy.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::makeGlossary;
using dexil::test::querySql;
using dexil::test::TempFolder;

namespace {

// A connection of another program, kept open across the copy.
class OtherConnection {
public:
    // A failed open shows itself at the first exec, whose result the tests assert to be SQLITE_OK.
    explicit OtherConnection(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
    }
    // Closing a connection rolls back a transaction still open on it, so a test that stops early
    // on a failed assertion leaves no lock behind.
    ~OtherConnection() { sqlite3_close(db_); }
    // Two copies would close the same sqlite3 handle twice.
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // Closing then leaves the commits of a WAL-mode file in its -wal file.
    void keepLogOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// The number makes the terms distinct, and the fixed wording gives them 38 characters or more, so
// a row count turns into a file size: the tests assert that 2000 terms pass 64 KiB and 20000 pass
// 1 MiB.
std::vector<QString> manyTerms(int count)
{
    std::vector<QString> terms;
    for (int i = 0; i < count; ++i)
        terms.push_back(QStringLiteral("term %1, long enough to fill some pages").arg(i));
    return terms;
}

// Folders, hidden and system entries are listed along with plain files, sorted by name, so a
// leftover temporary file, a -wal or a -journal shows up as a difference from the expected names.
QStringList filesIn(const TempFolder& folder)
{
    return QDir(folder.path())
        .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Counts through the store, so a copy is also shown to open as a glossary. The database is local
// and goes out of scope with the return, before the test looks at the folder.
qint64 countRecords(const QString& path)
{
    Database database = Database::open(path);
    return database.openRecordSet(QStringLiteral("TPNote")).recordCount();
}

class GlossaryCopyTest : public ::testing::Test {
protected:
    GlossaryCopyTest() { makeGlossary(source, {"apple", "bezel", "cider"}); }

    // Members are initialised in the order they are declared and before the constructor's body
    // runs, so `folder` has to stay above the two paths built from it.
    TempFolder folder;
    QString source = folder.file("source.mdb");
    QString target = folder.file("copy.mdb");
};

TEST_F(GlossaryCopyTest, TheCopyHasEveryByteOfTheSource)
{
    copyGlossary(source, target, ExistingTarget::Refuse);
    EXPECT_EQ(TempFolder::read(target), TempFolder::read(source));
    EXPECT_EQ(countRecords(target), 3);
    // Neither a journal nor a temporary file may remain beside the two databases.
    EXPECT_EQ(filesIn(folder), (QStringList{"copy.mdb", "source.mdb"}));
}

TEST_F(GlossaryCopyTest, ALargeGlossaryIsCopiedWhole)
{
    makeGlossary(source, manyTerms(20000));
    // 1 << 20 is 1 MiB. The check protects the test's premise: with a small file it would show no
    // more than the three-record copy does.
    ASSERT_GT(QFileInfo(source).size(), 1 << 20);
    copyGlossary(source, target, ExistingTarget::Refuse);
    EXPECT_EQ(TempFolder::read(target), TempFolder::read(source));
}

TEST_F(GlossaryCopyTest, CopiesWhileTheStoreHasTheSourceOpenAndEdited)
{
    Database database = Database::open(source);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    set.moveFirst();
    set.startEdit();
    set.setValue(u"ShortDesc", QStringLiteral("apricot"));

    // The edit is still pending in the set, so the file, and with it the copy, holds apple. The
    // commit after the copy writes apricot to the source alone.
    copyGlossary(source, target, ExistingTarget::Refuse);
    EXPECT_EQ(TempFolder::read(target), TempFolder::read(source));
    EXPECT_EQ(querySql(target, "SELECT ShortDesc FROM TPNote WHERE rowid = 1"), "apple");
    // The store goes on working with its file.
    set.commit();
    EXPECT_EQ(querySql(source, "SELECT ShortDesc FROM TPNote WHERE rowid = 1"), "apricot");
}

TEST_F(GlossaryCopyTest, AnUncommittedWriteOfAnotherConnectionIsNotCopied)
{
    const QByteArray committed = TempFolder::read(source);
    OtherConnection writer(source);
    // BEGIN IMMEDIATE takes the write lock at once but lets others go on reading the last
    // committed state. The small insert waits in the writer's page cache, so the file keeps the
    // bytes read into `committed` until COMMIT.
    ASSERT_EQ(writer.exec("BEGIN IMMEDIATE; INSERT INTO TPNote (ShortDesc) VALUES ('draft')"),
              SQLITE_OK);

    copyGlossary(source, target, ExistingTarget::Refuse);
    EXPECT_EQ(TempFolder::read(target), committed);
    EXPECT_EQ(countRecords(target), 3);
    // The copy held no lock afterwards: the writer can still commit.
    EXPECT_EQ(writer.exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(countRecords(source), 4);
}

TEST_F(GlossaryCopyTest, AWriterHoldingTheFileIsWaitedForThenReportedAsLocked)
{
    OtherConnection writer(source);
    // In rollback-journal mode an exclusive transaction keeps other connections from reading, so
    // the copy cannot start. The delete makes SQLite write a rollback journal, which is the
    // source.mdb-journal expected in the folder below.
    ASSERT_EQ(writer.exec("BEGIN EXCLUSIVE; DELETE FROM TPNote"), SQLITE_OK);
    QElapsedTimer waited;
    waited.start();
    try {
        copyGlossary(source, target, ExistingTarget::Refuse, 300);
        FAIL() << "copied a file another connection holds";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::Locked);
        EXPECT_TRUE(error.text().contains("being changed by another program"))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(QDir::toNativeSeparators(source)))
            << error.text().toStdString();
    }
    // Elapsed time is in milliseconds. The bound lies under the 300 passed to the copy, so a wait
    // that ends slightly early still passes, while a refusal given at once does not.
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_EQ(filesIn(folder), (QStringList{"source.mdb", "source.mdb-journal"}));
    writer.exec("ROLLBACK");
    EXPECT_EQ(countRecords(source), 3);
}

TEST_F(GlossaryCopyTest, ASourceInWalModeIsCopiedWithEveryCommittedRecord)
{
    // WAL mode is recorded in the database file, so the connections opened later use it as well.
    execSql(source, "PRAGMA journal_mode=WAL");
    {
        OtherConnection writer(source);
        writer.keepLogOnClose();
        ASSERT_EQ(writer.exec("INSERT INTO TPNote (ShortDesc) VALUES ('walnut')"), SQLITE_OK);
    }
    // The committed walnut sits in the log at this point. Copying the bytes of the main file alone
    // would give three records instead of the four expected.
    ASSERT_GT(QFileInfo(source + "-wal").size(), 0);
    copyGlossary(source, target, ExistingTarget::Refuse);
    EXPECT_EQ(countRecords(target), 4);
    EXPECT_EQ(querySql(target, "SELECT ShortDesc FROM TPNote WHERE rowid = 4"), "walnut");
}

TEST_F(GlossaryCopyTest, ASourceOpenElsewhereInWalModeIsNotCopied)
{
    execSql(source, "PRAGMA journal_mode=WAL");
    // This connection stays open during the copy, where the one in the test before was closed
    // first. That difference turns a copy that succeeds into a refusal.
    OtherConnection writer(source);
    ASSERT_EQ(writer.exec("INSERT INTO TPNote (ShortDesc) VALUES ('walnut')"), SQLITE_OK);
    try {
        copyGlossary(source, target, ExistingTarget::Refuse);
        FAIL() << "copied a file whose last records are in its log";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileInUse);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A source that has to be refused: `make` builds it in a scratch folder and returns its path,
// `number` is the error expected, and `textPart` is a piece of the message that goes with it.
struct BadSource {
    const char* name;
    std::function<QString(const TempFolder&)> make;
    int number;
    const char* textPart;
};

// SQLite takes an empty file for a database without tables, so that case and the database with a
// foreign table share one message, while the text file is refused as being no database.
const BadSource badSources[] = {
    {"missing", [](const TempFolder& f) { return f.file("absent.mdb"); }, ErrorNumber::FileNotFound,
     "does not exist"},
    {"folder", [](const TempFolder& f) { return f.path(); }, ErrorNumber::NotAGlossary, "folder"},
    {"text file", [](const TempFolder& f) { return f.write("notes.mdb", "fig,a fruit\n"); },
     ErrorNumber::NotAGlossary, "not a glossary database"},
    {"empty file", [](const TempFolder& f) { return f.write("empty.mdb", {}); },
     ErrorNumber::NotAGlossary, "no glossary table"},
    {"other database",
     [](const TempFolder& f) {
         const QString path = f.file("other.mdb");
         execSql(path, "CREATE TABLE Other (x)");
         return path;
     },
     ErrorNumber::NotAGlossary, "no glossary table"},
};

TEST_F(GlossaryCopyTest, ASourceThatIsNoGlossaryIsReportedAndNothingIsWritten)
{
    for (const BadSource& bad : badSources) {
        TempFolder scratch;
        const QString path = bad.make(scratch);
        // Listed after the bad source was made, so the comparison at the end shows what the copy
        // itself left behind.
        const QStringList before = filesIn(scratch);
        try {
            copyGlossary(path, scratch.file("copy.mdb"), ExistingTarget::Refuse);
            ADD_FAILURE() << bad.name << ": copied";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), bad.number) << bad.name;
            EXPECT_TRUE(error.text().contains(bad.textPart))
                << bad.name << ": " << error.text().toStdString();
        }
        EXPECT_EQ(filesIn(scratch), before) << bad.name;
    }
}

TEST_F(GlossaryCopyTest, ATargetFolderThatCannotBeWrittenIsReported)
{
    folder.write("plain.txt", "a file, not a folder");
    // The first folder does not exist, and the second path leads through a plain file, which
    // cannot hold entries. Both have to fail before anything is created.
    for (const char* where : {"missing/copy.mdb", "plain.txt/copy.mdb"}) {
        const QString into = folder.file(QString::fromLatin1(where));
        try {
            copyGlossary(source, into, ExistingTarget::Refuse);
            ADD_FAILURE() << where << ": copied";
        } catch (const DexilError& error) {
            EXPECT_TRUE(error.text().startsWith("Dexil could not create"))
                << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(QDir::toNativeSeparators(into)))
                << error.text().toStdString();
        }
        EXPECT_EQ(filesIn(folder), (QStringList{"plain.txt", "source.mdb"})) << where;
    }
}

TEST_F(GlossaryCopyTest, AWriteThatFailsMidwayLeavesTheOldFileAndNoTemporaryFile)
{
    makeGlossary(source, manyTerms(2000));
    ASSERT_GT(QFileInfo(source).size(), 64 * 1024);
    folder.write("copy.mdb", "the old file");
    try {
        // The source is larger than 64 KiB, so the write breaks off at 32 KiB. The limit lives
        // inside the try block: leaving it by the exception lifts the limit before the folder is
        // examined.
        const test::FileSizeLimit limit(32 * 1024);
        copyGlossary(source, target, ExistingTarget::Replace);
        FAIL() << "the copy did not fail";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::DiskError);
        EXPECT_TRUE(error.text().contains("neither created nor changed"))
            << error.text().toStdString();
    }
    EXPECT_EQ(TempFolder::read(target), "the old file");
    EXPECT_EQ(filesIn(folder), (QStringList{"copy.mdb", "source.mdb"}));
}

TEST_F(GlossaryCopyTest, AnExistingTargetIsKeptUnlessReplacingWasAsked)
{
    folder.write("copy.mdb", "the old file");
    try {
        copyGlossary(source, target, ExistingTarget::Refuse);
        FAIL() << "replaced without being asked to";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileExists);
        EXPECT_EQ(error.text(), QStringLiteral("The file \"%1\" exists already.")
                                    .arg(QDir::toNativeSeparators(target)));
    }
    EXPECT_EQ(TempFolder::read(target), "the old file");

    copyGlossary(source, target, ExistingTarget::Replace);
    EXPECT_EQ(TempFolder::read(target), TempFolder::read(source));
}

TEST_F(GlossaryCopyTest, AFileInUseIsNeverReplaced)
{
    // The source itself, under its own name and through a link.
    QFile::link(source, folder.file("link.mdb"));
    for (const QString& self : {source, folder.file("link.mdb")}) {
        try {
            // Replace is passed, so the refusal comes from the target being the source and not
            // from its existing already.
            copyGlossary(source, self, ExistingTarget::Replace);
            ADD_FAILURE() << "copied onto itself";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::FileInUse);
        }
    }
    EXPECT_EQ(countRecords(source), 3);

    // A glossary with a journal beside it is being written, or was left
    // unfinished: replacing it would let that journal damage the copy.
    makeGlossary(target, {"kept"});
    folder.write("copy.mdb-journal", "journal");
    // Compared as bytes, because opening the file through SQLite with a journal beside it could
    // bring that journal into play.
    const QByteArray before = TempFolder::read(target);
    try {
        copyGlossary(source, target, ExistingTarget::Replace);
        FAIL() << "replaced a file in use";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileInUse);
        EXPECT_TRUE(error.text().contains("copy.mdb-journal")) << error.text().toStdString();
    }
    EXPECT_EQ(TempFolder::read(target), before);
}

TEST_F(GlossaryCopyTest, AnyFileIsCopiedWholeAndAMissingOneIsReported)
{
    // The explicit length of 11 keeps the NUL, at which a plain C string would end. The bytes are
    // no database either, so copyFileWhole must not ask for a glossary.
    const QByteArray bytes("lock\0file\r\n", 11);
    const QString lock = folder.write("dx-tpl.ldb", bytes);
    copyFileWhole(lock, folder.file("gloss.ldb"), ExistingTarget::Refuse);
    EXPECT_EQ(TempFolder::read(folder.file("gloss.ldb")), bytes);

    try {
        copyFileWhole(folder.file("absent.ldb"), folder.file("other.ldb"), ExistingTarget::Refuse);
        FAIL() << "copied a missing file";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file("other.ldb")));
}

} // namespace
