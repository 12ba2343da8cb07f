#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QFile>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::makeGlossary;

namespace {

struct BadFile {
    const char* name;
    std::function<QString(const test::TempFolder&)> make;
    int number;
    const char* textPart;
};

QString bigGlossary(const test::TempFolder& folder, const QString& name)
{
    std::vector<QString> terms;
    for (int i = 0; i < 2000; ++i)
        terms.push_back(QStringLiteral("term number %1 with some length to it").arg(i));
    const QString path = folder.file(name);
    makeGlossary(path, terms);
    return path;
}

const BadFile badFiles[] = {
    {"missing", [](const test::TempFolder& f) { return f.file("absent.mdb"); },
     ErrorNumber::FileNotFound, "does not exist"},
    {"empty name", [](const test::TempFolder&) { return QString(); }, ErrorNumber::FileNotFound,
     "does not exist"},
    {"folder", [](const test::TempFolder& f) { return f.path(); }, ErrorNumber::NotAGlossary,
     "folder"},
    {"empty", [](const test::TempFolder& f) { return f.write("empty.mdb", {}); },
     ErrorNumber::NotAGlossary, "empty"},
    {"random bytes",
     [](const test::TempFolder& f) {
         QByteArray bytes(8192, Qt::Uninitialized);
         QRandomGenerator generator(42);
         for (char& b : bytes)
             b = char(generator.bounded(256));
         return f.write("random.mdb", bytes);
     },
     ErrorNumber::NotAGlossary, "not a glossary database"},
    {"text file",
     [](const test::TempFolder& f) {
         return f.write("notes.mdb", "ShortDesc,Note830\nfig,a fruit\n");
     },
     ErrorNumber::NotAGlossary, "not a glossary database"},
    {"truncated copy",
     [](const test::TempFolder& f) {
         const QByteArray whole = test::TempFolder::read(bigGlossary(f, "whole.mdb"));
         return f.write("cut.mdb", whole.left(whole.size() / 2));
     },
     ErrorNumber::NotAGlossary, "truncated"},
    {"no TPNote table",
     [](const test::TempFolder& f) {
         const QString path = f.file("other.mdb");
         execSql(path, "CREATE TABLE Customers (Name TEXT)");
         return path;
     },
     ErrorNumber::NotAGlossary, "no glossary table"},
    {"TPNote without its columns",
     [](const test::TempFolder& f) {
         const QString path = f.file("partial.mdb");
         execSql(path, "CREATE TABLE TPNote (ShortDesc TEXT, Note830 TEXT, Extra TEXT)");
         return path;
     },
     ErrorNumber::NotAGlossary, "Log, category, subcategory, PubFlag"},
    {"TPNote without row numbers",
     [](const test::TempFolder& f) {
         const QString path = f.file("norowid.mdb");
         execSql(path, "CREATE TABLE TPNote (ShortDesc TEXT PRIMARY KEY, Note830, Log, category, "
                       "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate) WITHOUT ROWID");
         return path;
     },
     ErrorNumber::NotAGlossary, "WITHOUT ROWID"},
};

TEST(DatabaseOpen, EachBadFileGetsItsOwnClearErrorAndIsLeftUnchanged)
{
    for (const BadFile& bad : badFiles) {
        test::TempFolder folder;
        const QString path = bad.make(folder);
        const QByteArray before = test::TempFolder::read(path);
        try {
            Database::open(path);
            ADD_FAILURE() << bad.name << ": opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.number(), bad.number) << bad.name;
            EXPECT_TRUE(error.text().contains(QLatin1String(bad.textPart)))
                << bad.name << ": " << error.text().toStdString();
            EXPECT_FALSE(error.source().isEmpty());
        }
        EXPECT_EQ(test::TempFolder::read(path), before) << bad.name;
        EXPECT_FALSE(QFile::exists(path + "-journal")) << bad.name;
    }
}

TEST(DatabaseOpen, TheBuiltTemplateIsAnEmptyGlossary)
{
    test::TempFolder folder;
    const QString copy = folder.file("dx-tpl.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), copy));
    Database db = Database::open(copy);
    Table table = db.openTable(QStringLiteral("TPNote"));
    RecordSet set = table.openRecordSet();
    EXPECT_EQ(set.recordCount(), 0);
    EXPECT_TRUE(set.atStart() && set.atEnd());
    EXPECT_EQ(test::querySql(copy, "PRAGMA user_version"), "1");
    EXPECT_EQ(test::querySql(copy, "PRAGMA journal_mode"), "delete");
}

TEST(DatabaseOpen, AReadOnlyFileIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file, so permissions cannot make one read-only";
    test::TempFolder folder;
    const QString path = folder.file("locked.mdb");
    makeGlossary(path, std::vector<QString>{"a"});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    try {
        Database::open(path);
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::ReadOnly);
        EXPECT_TRUE(error.text().contains("read-only"));
    }
}

// Holds a lock on a glossary through a connection of its own, as another program would.
class OtherProgram {
public:
    OtherProgram(const QString& path, const char* begin)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        sqlite3_exec(db_, begin, nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "INSERT INTO TPNote (ShortDesc) VALUES ('theirs')", nullptr, nullptr,
                     nullptr);
    }
    ~OtherProgram()
    {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

TEST(DatabaseOpen, AFileLockedByAnotherProgramIsReportedAfterTheWait)
{
    test::TempFolder folder;
    const QString path = folder.file("busy.mdb");
    makeGlossary(path, std::vector<QString>{"a"});
    {
        OtherProgram other(path, "BEGIN EXCLUSIVE");
        try {
            Database::open(path, 100);
            FAIL() << "opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::Locked);
            EXPECT_TRUE(error.text().contains("locked by another program"));
        }
    }
    EXPECT_NO_THROW(Database::open(path, 100));
}

TEST(DatabaseOpen, AWriteWaitsForAnotherProgramsTransactionThenReportsTheLock)
{
    test::TempFolder folder;
    const QString path = folder.file("shared.mdb");
    makeGlossary(path, std::vector<QString>{"a", "b"});
    Database db = Database::open(path, 100);
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
    {
        OtherProgram other(path, "BEGIN IMMEDIATE");
        EXPECT_EQ(set.text(u"ShortDesc"), "a") << "reading goes on while the other writes";
        set.startEdit();
        set.setValue(u"Note830", QStringLiteral("mine"));
        try {
            set.commit();
            FAIL() << "committed through another program's lock";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::Locked);
        }
        EXPECT_EQ(set.editMode(), RecordSet::EditMode::Editing);
    }
    set.commit();
    EXPECT_EQ(test::querySql(path, "SELECT Note830 FROM TPNote WHERE ShortDesc = 'a'"), "mine");
    EXPECT_EQ(test::querySql(path, "SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(test::querySql(path, "PRAGMA integrity_check"), "ok");
}

} // namespace
