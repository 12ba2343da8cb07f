/*
 * Checks which files the store agrees to open, what error it gives for the others, and how it
 * shares a file with other SQLite connections. A table of builders makes one bad file each and
 * names the error expected, and the bytes are compared before and after. The sharing tests put a
 * raw SQLite connection beside the store: one class holds a write transaction, another a read
 * transaction, and a forked child reports whether the read lock is still visible from outside. The
 * order of opening and closing carries the meaning in these tests, so the inner scopes are there
 * to end a lock or a connection at a given point.
 */
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::makeGlossary;

namespace {

// One file that must be refused: how to make it, the error number expected, and a piece of the
// message that sets it apart from the other refusals sharing that number.
struct BadFile {
    const char* name;
    // Gets a fresh folder and returns the path to open, which may also be an absent file, an empty
    // name or the folder itself.
    std::function<QString(const test::TempFolder&)> make;
    int number;
    // Matched as a fragment, case-sensitively, so the rest of the wording may change freely.
    const char* textPart;
};

// Makes a glossary that is sure to span many database pages: 2000 terms of 36 to 39 characters,
// about 77,000 in all. Cut in half, it still begins with a valid SQLite header, so it has to be
// recognised as truncated and not as some other kind of file.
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
         // Left uninitialised because the loop below sets each byte.
         QByteArray bytes(8192, Qt::Uninitialized);
         // The fixed seed gives the same bytes on each run, so a failure can be repeated.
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
         // A sound SQLite database, refused only for lacking the table.
         const QString path = f.file("other.mdb");
         execSql(path, "CREATE TABLE Customers (Name TEXT)");
         return path;
     },
     ErrorNumber::NotAGlossary, "no glossary table"},
    {"TPNote without its columns",
     [](const test::TempFolder& f) {
         const QString path = f.file("partial.mdb");
         // Two of the needed columns are there, so the message must list the missing ones,
         // beginning with Log, and not ShortDesc or Note830 before them. The additional column
         // must not matter.
         execSql(path, "CREATE TABLE TPNote (ShortDesc TEXT, Note830 TEXT, Extra TEXT)");
         return path;
     },
     ErrorNumber::NotAGlossary, "Log, category, subcategory, PubFlag"},
    {"TPNote without row numbers",
     [](const test::TempFolder& f) {
         const QString path = f.file("norowid.mdb");
         // The needed columns are complete, which leaves the missing row numbers as the only
         // ground for refusal.
         execSql(path, "CREATE TABLE TPNote (ShortDesc TEXT PRIMARY KEY, Note830, Log, category, "
                       "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate) WITHOUT ROWID");
         return path;
     },
     ErrorNumber::NotAGlossary, "WITHOUT ROWID"},
    {"TPNote whose columns hide every row number",
     [](const test::TempFolder& f) {
         const QString path = f.file("hidden.mdb");
         // SQLite reaches the row number by three names, rowid, _rowid_ and oid, in upper or lower
         // case. An ordinary column of the same name takes precedence, so with all three taken no
         // name is left for it. The insert fills those columns, not the row number.
         execSql(path, "CREATE TABLE TPNote (ShortDesc, Note830, Log, category, subcategory, "
                       "PubFlag, NewFlag, EntryDate, ExpireDate, RowID, _rowid_, OID);"
                       "INSERT INTO TPNote (ShortDesc, rowid, _rowid_, oid) VALUES ('a', 1, 1, 1)");
         return path;
     },
     ErrorNumber::NotAGlossary, "columns named rowid, _rowid_ and oid, which hide its row numbers"},
    {"a newer format",
     [](const test::TempFolder& f) {
         const QString path = f.file("newer.mdb");
         makeGlossary(path, std::vector<QString>{"fig"});
         // The content stays a good glossary of one term; only the version number in the file's
         // header is raised.
         execSql(path, "PRAGMA user_version = 2");
         return path;
     },
     ErrorNumber::NotAGlossary,
     "made by a newer version of Dexil (format 2); this version reads "
     "format 1 at most"},
};

TEST(DatabaseOpen, EachBadFileGetsItsOwnClearErrorAndIsLeftUnchanged)
{
    for (const BadFile& bad : badFiles) {
        // A folder for each case, so that no file or journal of an earlier case can be mistaken
        // for this one's.
        test::TempFolder folder;
        const QString path = bad.make(folder);
        const QByteArray before = test::TempFolder::read(path);
        try {
            Database::open(path);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << bad.name << ": opened";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), bad.number) << bad.name;
            EXPECT_TRUE(error.text().contains(QLatin1String(bad.textPart)))
                << bad.name << ": " << error.text().toStdString();
            EXPECT_FALSE(error.source().isEmpty());
        }
        // A refusal must not write: the bytes are the same as before, and no rollback journal
        // stays behind to be applied by a later opening.
        EXPECT_EQ(test::TempFolder::read(path), before) << bad.name;
        EXPECT_FALSE(QFile::exists(path + "-journal")) << bad.name;
    }
}

TEST(DatabaseOpen, TheBuiltTemplateIsAnEmptyGlossary)
{
    test::TempFolder folder;
    // Works on a copy, so that opening cannot alter the template that was built.
    const QString copy = folder.file("dx-tpl.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), copy));
    Database db = Database::open(copy);
    Table table = db.openTable(QStringLiteral("TPNote"));
    RecordSet set = table.openRecordSet();
    EXPECT_EQ(set.recordCount(), 0);
    // With no records the set is at both ends at once.
    EXPECT_TRUE(set.atStart() && set.atEnd());
    EXPECT_EQ(test::querySql(copy, "PRAGMA user_version"), "1");
    EXPECT_EQ(test::querySql(copy, "PRAGMA journal_mode"), "delete");
}

// Files without a format version (other tools, earlier releases) and files
// of the version this program writes are opened as they are.
TEST(DatabaseOpen, KnownFormatVersionsOpenUnchanged)
{
    // 0 is what SQLite reports for a file whose version was never set.
    for (const char* version : {"0", "1"}) {
        test::TempFolder folder;
        const QString path = folder.file("g.mdb");
        makeGlossary(path, std::vector<QString>{"fig"});
        execSql(path, QStringLiteral("PRAGMA user_version = %1").arg(QLatin1String(version)));
        Database db = Database::open(path);
        EXPECT_EQ(db.openTable(QStringLiteral("TPNote")).openRecordSet().recordCount(), 1)
            << version;
        // A file of version 0 must not be stamped with 1 merely by being opened.
        EXPECT_EQ(test::querySql(path, "PRAGMA user_version"), version);
    }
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
        // The refusal has to come on opening, before the user can type an edit that could not be
        // saved.
        Database::open(path);
        FAIL() << "opened";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::ReadOnly);
        EXPECT_TRUE(error.text().contains("read-only"));
    }
}

// Holds a lock on a glossary through a connection of its own, as another program would.
class OtherProgram {
public:
    // The begin statement chooses the strength of the lock. With a rollback journal, BEGIN
    // EXCLUSIVE keeps readers out too, while BEGIN IMMEDIATE keeps out only other writers.
    OtherProgram(const QString& path, const char* begin)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        sqlite3_exec(db_, begin, nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "INSERT INTO TPNote (ShortDesc) VALUES ('theirs')", nullptr, nullptr,
                     nullptr);
    }
    // Ends the lock and takes back the pending record 'theirs', so later counts see only the
    // test's own records.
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
        // Lives until the end of this block; the opening after it shows that the lock alone was
        // the obstacle.
        OtherProgram other(path, "BEGIN EXCLUSIVE");
        try {
            Database::open(path, 100);
            FAIL() << "opened";
        } catch (const DexilError& error) {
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
    // Opened before the other transaction begins, so the set already stands on record "a" when the
    // lock arrives.
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
    {
        OtherProgram other(path, "BEGIN IMMEDIATE");
        EXPECT_EQ(set.text(u"ShortDesc"), "a") << "reading goes on while the other writes";
        set.startEdit();
        set.setValue(u"Note830", QStringLiteral("mine"));
        try {
            set.commit();
            FAIL() << "committed through another program's lock";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::Locked);
        }
        // A commit that meets a lock must keep the edit. The commit after this block saves the
        // same value again without it being entered anew.
        EXPECT_EQ(set.editMode(), RecordSet::EditMode::Editing);
    }
    set.commit();
    EXPECT_EQ(test::querySql(path, "SELECT Note830 FROM TPNote WHERE ShortDesc = 'a'"), "mine");
    // Still 2, since the other program's insert was rolled back.
    EXPECT_EQ(test::querySql(path, "SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(test::querySql(path, "PRAGMA integrity_check"), "ok");
}

// Whether another process would find the glossary read-locked: SQLite's
// shared lock, as a writer in another process sees it. Asked from a child
// process, as a process never sees its own locks.
bool readLockedForOthers(const QString& path)
{
    // Encoded before the fork, so that the child does little more than make system calls.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR);
        struct flock probe {};
        // Asks about a write lock because that conflicts with a read lock; a probe for a read lock
        // would find no obstacle.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // SQLite places its pending byte at 0x40000000 and its reserved byte right after it; the
        // 510 shared bytes follow, from offset 1073741826 to 1073742335.
        probe.l_start = 0x40000000 + 2; // SQLite's shared-lock bytes
        probe.l_len = 510;
        // F_GETLK takes no lock. It sets l_type to F_UNLCK if the write lock could be had, and
        // otherwise describes the lock in the way. A file that cannot be opened counts as not
        // locked.
        const bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        // _exit and not exit, so the child does not run the exit handlers or flush the output
        // buffers it inherited from the test program.
        _exit(locked ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ended by a signal also gives false, so only a clear answer counts as locked.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// A connection of another kind in this process (a tool, a second store)
// that reads the glossary in a transaction, holding its read lock.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        // BEGIN alone takes no lock in SQLite; the SELECT takes the shared lock, and the open
        // transaction keeps it once the statement is done.
        sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM TPNote", nullptr, nullptr, nullptr);
    }
    ~Reader()
    {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    // The object owns its connection, and a copy would close it a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// Opening the glossary never touches the file but through SQLite: a second
// handle of the file, closed again, would drop every lock this process
// holds on it, and another process could then write under a reader, or
// take a WAL file for unused and delete its log.
TEST(DatabaseOpen, OpeningKeepsTheLocksThisProcessHoldsOnTheFile)
{
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        test::TempFolder folder;
        const QString path = folder.file("held.mdb");
        makeGlossary(path, std::vector<QString>{"a", "b"});
        // WAL mode is stored in the file, so it outlasts the connection that sets it and the later
        // connections find it.
        execSql(path, QStringLiteral("PRAGMA journal_mode=%1").arg(QLatin1String(mode)));
        Reader reader(path);
        // Proves that the probe sees the lock beforehand; without this the checks after opening
        // would have nothing to compare with.
        ASSERT_TRUE(readLockedForOthers(path));
        Database db = Database::open(path);
        EXPECT_TRUE(readLockedForOthers(path)) << "the reader's lock is gone";
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        EXPECT_EQ(set.recordCount(), 2);
        // Asked again after the store has read records, as a handle closed at that stage would
        // lose the lock just the same.
        EXPECT_TRUE(readLockedForOthers(path));
    }
}

// A glossary another tool left in WAL mode: while another program has it
// open it cannot leave that mode, and the store uses it in WAL mode, each
// seeing the other's records; once the store is the only one to open it, it
// goes back to the rollback journal.
TEST(DatabaseOpen, AGlossaryInWalModeReturnsToTheRollbackJournalWhenNoOneElseHasIt)
{
    test::TempFolder folder;
    const QString path = folder.file("wal.mdb");
    makeGlossary(path, std::vector<QString>{"a"});
    execSql(path, "PRAGMA journal_mode=WAL");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // sqlite3_open does not touch the file until it is needed; this insert makes the connection
    // really use the log, and it stays open from here on.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO TPNote (ShortDesc) VALUES ('theirs')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Adds a record through the store and returns the count the set gives afterwards, which
    // includes records added by others.
    const auto add = [](Database& db, const QString& term) {
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        set.startNew();
        set.setValue(u"ShortDesc", term);
        set.commit();
        return set.recordCount();
    };
    {
        // The scope closes this store at its end, so that the second opening further down finds no
        // other connection.
        Database db = Database::open(path);
        EXPECT_EQ(test::querySql(path, "PRAGMA journal_mode"), "wal");
        // The three are 'a', 'theirs' and 'mine'.
        EXPECT_EQ(add(db, QStringLiteral("mine")), 3);
        EXPECT_EQ(test::querySql(path, "SELECT count(*) FROM TPNote"), "3");
    }
    EXPECT_TRUE(QFile::exists(path + "-wal")) << "the other program still uses its log";
    // The last connection to close moves the log into the database and removes it, but the file
    // stays marked as WAL, which the next line confirms.
    sqlite3_close(other);
    ASSERT_EQ(test::querySql(path, "PRAGMA journal_mode"), "wal");
    {
        Database db = Database::open(path);
        EXPECT_EQ(test::querySql(path, "PRAGMA journal_mode"), "delete");
        EXPECT_FALSE(QFile::exists(path + "-wal"));
        EXPECT_EQ(add(db, QStringLiteral("alone")), 4);
    }
    // Sorted by row number, which is the order of insertion, to show that the records of both
    // programs outlived the change of journal.
    EXPECT_EQ(test::querySql(path, "SELECT group_concat(ShortDesc, '|') FROM (SELECT ShortDesc "
                                   "FROM TPNote ORDER BY rowid)"),
              "a|theirs|mine|alone");
    EXPECT_EQ(test::querySql(path, "PRAGMA integrity_check"), "ok");
}

// A name is a file's name, never a URI SQLite would read instead.
TEST(DatabaseOpen, ANameThatLooksLikeAUriOpensTheFileOfThatName)
{
    test::TempFolder folder;
    const QString previous = QDir::currentPath();
    // The case names are relative: SQLite takes a name for a URI only if it begins with "file:",
    // so a full path would test nothing.
    QDir::setCurrent(folder.path());
    // Each file that could be confused with another has its own count, so the count tells which
    // was opened: 1 for x.mdb, 2 for file:x.mdb, 3 for the name ending in ?mode=ro.
    makeGlossary(folder.file("x.mdb"), std::vector<QString>{"x"});
    makeGlossary(folder.file("file:x.mdb"), std::vector<QString>{"a", "b"});
    makeGlossary(folder.file("file:x.mdb?mode=ro"), std::vector<QString>{"a", "b", "c"});
    makeGlossary(folder.file("only.mdb"), std::vector<QString>{"only"});
    // Each case that opens a file adds a record to it.
    const struct {
        const char* name;
        // The cases run in order and build on each other. The first finds 2 records and adds one,
        // so the second, the same file written with "./", finds 3. The name with ?mode=ro is a
        // file of its own holding 3, and it must accept a record.
        qint64 count; // -1: not found
    } cases[] = {
        {"file:x.mdb", 2},     {"./file:x.mdb", 3},           {"file:x.mdb?mode=ro", 3},
        {"file:only.mdb", -1}, {"file:only.mdb?mode=ro", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Database db = Database::open(QString::fromLatin1(c.name));
            // For a case of -1 this comparison also fails if a file is opened, as a count is not
            // negative.
            EXPECT_EQ(db.openRecordSet(QStringLiteral("TPNote")).recordCount(), c.count);
            RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
            set.startNew();
            set.setValue(u"ShortDesc", QStringLiteral("written"));
            set.commit();
        } catch (const DexilError& error) {
            EXPECT_EQ(c.count, -1) << error.text().toStdString();
            EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
        }
    }
    QDir::setCurrent(previous);
    // Still 1: no record went to the file that a URI reading of the name would have chosen.
    EXPECT_EQ(test::querySql(folder.file("x.mdb"), "SELECT count(*) FROM TPNote"), "1");
    EXPECT_EQ(test::querySql(folder.file("only.mdb"), "SELECT count(*) FROM TPNote"), "1");
    // The 2 it was made with and one from each of the first two cases.
    EXPECT_EQ(test::querySql(folder.file("file:x.mdb"), "SELECT count(*) FROM TPNote"), "4");
}

} // namespace
