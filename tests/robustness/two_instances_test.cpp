/*
 * Checks that a glossary stays whole, and that nobody's records are lost, when several connections
 * and processes use it at the same time. Each test builds a glossary, holds it open or locked
 * through one party while another reads or writes, and then checks exit codes, messages and the
 * records stored. Locks are held by keeping a transaction open across the competing call, so the
 * order of begin, call and commit is what creates each conflict. The later tests repeat this with
 * SQLite's write-ahead log, where the file beside the glossary must survive as long as anyone uses
 * it.
 */
#include "cli/cli.h"
#include "robust_window_fixture.h"
#include "robustness_support.h"

using namespace dexil;
using namespace dexil::test;

namespace {

// One glossary used by the main window and, at the same time, by other
// programs: dexil-cli, a second store of this program, or a plain SQLite
// connection.
class TwoInstancesTest : public RobustWindowTest {
protected:
    QString path() const { return folder.file("terms.mdb"); }
    // Dated records, so that a Save has nothing to say about empty dates.
    void startWithDated(const std::vector<QString>& terms)
    {
        // The two dates are the last fields of each row; the remaining texts are empty and the
        // numbers zero.
        std::vector<RawRecord> rows;
        for (const QString& term : terms)
            rows.push_back(
                {term, "", "", "", "", 0, 0, "2026-01-05 10:00:00", "2099-01-05 10:00:00"});
        makeGlossary(path(), rows);
        // The settings must name the glossary before start(), so that the window opens it without
        // asking for a file.
        lastFilename(QStringLiteral("terms.mdb"));
        ASSERT_TRUE(start());
    }
    // Entries count from 0: three entries with the prefix "entry " are "entry 0" to "entry 2",
    // with the notes "imported 0" to "imported 2". The tests find them again by prefix with LIKE,
    // so prefixes used in one glossary must differ.
    QString list(const QString& name, int entries, const QString& prefix)
    {
        QByteArray text = "<DL>\n";
        for (int i = 0; i < entries; ++i)
            text += "<DT>" + (prefix + QString::number(i)).toUtf8() + "<DD>imported " +
                    QByteArray::number(i) + "\n";
        return folder.write(name, text + "</DL>\n");
    }
    // To be called once every writer has finished: in rollback mode an open write transaction has
    // a -journal file of its own, and one left afterwards points to a transaction that was not
    // completed. The count is text because db() results are compared as text.
    void expectSoundAndHolding(const QString& count)
    {
        EXPECT_EQ(db("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(db("SELECT count(*) FROM TPNote"), count);
        EXPECT_FALSE(QFile::exists(path() + "-journal"));
    }
};

TEST_F(TwoInstancesTest, TwoProgramsReadWhileTheWindowHasTheGlossaryAndAnotherHoldsAReadLock)
{
    startWith({"abacus", "bezel", "cithara"});
    const FileSnapshot before = FileSnapshot::of(path());
    std::vector<CliRun> runs;
    {
        // The block ends the other program's transaction before the snapshots are compared; the
        // two counts and the window's step to the next record all happen while it is open.
        OtherProgram reader(path(), "BEGIN");
        runs =
            runCliTogether({{"count", "--db", path()}, {"count", "--db", path()}}, folder.path());
        click("cmdNext");
        EXPECT_EQ(shownTerm(), "bezel") << "the window reads on too";
    }
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
        EXPECT_EQ(run.out, "3 records\n");
    }
    EXPECT_EQ(FileSnapshot::of(path()), before) << "reading changes nothing";
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(TwoInstancesTest, TwoStoresReadOneRecordAtOnce)
{
    makeGlossary(folder.file("terms.mdb"), std::vector<QString>{"abacus", "bezel"});
    Database first = Database::open(path());
    Database second = Database::open(path());
    RecordSet one = first.openRecordSet(QStringLiteral("TPNote"));
    RecordSet other = second.openRecordSet(QStringLiteral("TPNote"));
    one.startEdit();
    other.startEdit();
    EXPECT_EQ(one.text(u"ShortDesc"), "abacus");
    EXPECT_EQ(other.text(u"ShortDesc"), "abacus");
    // Moving one record set must not move the other or disturb its edit: each has its own
    // position, though both are in this process and on the same file.
    one.moveLast();
    EXPECT_EQ(one.text(u"ShortDesc"), "bezel");
    EXPECT_EQ(other.recordCount(), 2);
}

// Another Dexil in the middle of a write (an import, say): the window's
// Save waits for it, then says that the record was not saved and keeps
// what was typed; once the other has finished the same Save stores it.
TEST_F(TwoInstancesTest, ASaveWhileAnotherStoreWritesWaitsThenSaysTheRecordWasNotSaved)
{
    startWithDated({"abacus", "bezel"});
    Database otherDexil = Database::open(path());
    RecordSet theirs = otherDexil.openRecordSet(QStringLiteral("TPNote"));
    // theirs.commit() below stores the record but leaves this transaction open, so the write lock
    // stays until commitTransaction().
    otherDexil.beginTransaction();
    theirs.startNew();
    theirs.setValue(Field::ShortDesc, QStringLiteral("theirs"));
    theirs.commit();

    type("txtNote", QStringLiteral("mine"));
    // The click and the other store share this thread, so the lock cannot be released while Save
    // waits. Save is therefore bound to use up its wait and report the lock.
    click("cmdUpdate");
    ASSERT_EQ(messageTexts().size(), 1u);
    const QString message = messageTexts()[0];
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("The record was not saved.\nError: %1 ").arg(ErrorNumber::Locked)))
        << message.toStdString();
    EXPECT_TRUE(message.contains("locked by another program")) << message.toStdString();
    EXPECT_EQ(text("txtNote"), "mine") << "what was typed stays";
    EXPECT_EQ(shownTerm(), "abacus");

    otherDexil.commitTransaction();
    click("cmdUpdate");
    // Still the one message from the first attempt; a second refusal would make it two.
    EXPECT_EQ(messageTexts().size(), 1u) << "the second Save is not refused";
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'abacus'"), "mine");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc = 'theirs'"), "1");
    expectSoundAndHolding("3");
}

TEST_F(TwoInstancesTest, AnImportWhileAnotherProgramWritesWaitsThenExitsWithOne)
{
    makeGlossary(path(), std::vector<QString>{"abacus", "bezel"});
    const QString entries = list(QStringLiteral("list.htm"), 3, QStringLiteral("entry "));
    CliRun refused;
    {
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write.
        // runCliProgram returns only when the import has ended, so the lock outlasts the whole
        // attempt.
        OtherProgram writer(path(), "BEGIN IMMEDIATE");
        writer.exec("INSERT INTO TPNote (ShortDesc) VALUES ('theirs')");
        refused = runCliProgram({"import", "--db", path(), "--in", entries}, folder.path());
        writer.commit();
    }
    EXPECT_EQ(refused.exitCode, ExitFailure);
    // Even a refused import reports its count on the standard output; the reason goes to the error
    // output.
    EXPECT_EQ(refused.out, "Imported 0 records.\n");
    EXPECT_TRUE(refused.err.contains("locked by another program")) << refused.err.toStdString();
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc LIKE 'entry %'"), "0");
    // abacus, bezel and theirs. The repeated import then adds its three entries, which makes six.
    expectSoundAndHolding("3");

    const CliRun again = runCliProgram({"import", "--db", path(), "--in", entries}, folder.path());
    EXPECT_EQ(again.exitCode, ExitSuccess) << again.err.toStdString();
    EXPECT_EQ(again.out, "Imported 3 records.\n");
    expectSoundAndHolding("6");
}

TEST_F(TwoInstancesTest, TwoImportsAtOnceBothStoreEveryRecord)
{
    makeGlossary(path(), std::vector<QString>{"abacus", "bezel"});
    // SQLite lets one connection write at a time, so where the imports collide one has to wait and
    // go on, not give up. The total is the 2 records at the start and 100 from each list.
    const std::vector<CliRun> runs = runCliTogether(
        {
            {"import", "--db", path(), "--in", list("first.htm", 100, "first ")},
            {"import", "--db", path(), "--in", list("second.htm", 100, "second ")},
        },
        folder.path());
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
        EXPECT_EQ(run.out, "Imported 100 records.\n");
    }
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc LIKE 'first %'"), "100");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc LIKE 'second %'"), "100");
    expectSoundAndHolding("202");
}

// A glossary another tool left in WAL mode, used by several Dexil programs
// at once: the first to open it takes it back to the rollback journal, and
// those that open it meanwhile use the log safely. No program's own handle
// of the file ever drops the locks SQLite holds, so none takes the log for
// unused and deletes it under the others.
TEST_F(TwoInstancesTest, ImportsAndCountsAtOnceOnAWalGlossaryKeepItWholeWithEveryRecord)
{
    constexpr int Entries = 20000;
    const QString first = list(QStringLiteral("first.htm"), Entries, QStringLiteral("first "));
    const QString second = list(QStringLiteral("second.htm"), Entries, QStringLiteral("second "));
    // How the four programs overlap depends on timing, so the race is run three times, each with a
    // new glossary but the same two lists.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path());
        makeGlossary(path(), std::vector<QString>{"abacus"});
        // WAL mode is recorded in the database file and outlasts this connection, so the programs
        // started next find the glossary in that mode.
        execSql(path(), "PRAGMA journal_mode=WAL; INSERT INTO TPNote (ShortDesc) VALUES ('kept')");
        const std::vector<CliRun> runs = runCliTogether(
            {
                {"import", "--db", path(), "--in", first},
                {"count", "--db", path()},
                {"import", "--db", path(), "--in", second},
                {"count", "--db", path()},
            },
            folder.path());
        for (const CliRun& run : runs)
            EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
        // The results are read in the order of the commands: 0 and 2 are the imports, 1 and 3 the
        // counts.
        EXPECT_EQ(runs[0].out, QStringLiteral("Imported %1 records.\n").arg(Entries));
        EXPECT_EQ(runs[2].out, QStringLiteral("Imported %1 records.\n").arg(Entries));
        // The number a count sees depends on how far the imports have come, so only the form of
        // the answer is checked.
        for (const CliRun& count : {runs[1], runs[3]})
            EXPECT_TRUE(count.out.endsWith(" records\n")) << count.out.toStdString();
        EXPECT_EQ(db("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc LIKE 'first %'"),
                  QString::number(Entries));
        EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc LIKE 'second %'"),
                  QString::number(Entries));
        // 40000 entries, abacus and kept make 40002. Counting distinct terms catches what the
        // totals above miss: one entry lost and another stored twice would still give 20000, but
        // only 40001 different terms.
        EXPECT_EQ(db("SELECT count(DISTINCT ShortDesc) FROM TPNote"),
                  QString::number(2 * Entries + 2));
        EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc IN ('abacus', 'kept')"), "2");
    }
}

// This program and another hold a WAL glossary open; dexil-cli comes and
// goes. The log the others still use is never deleted, and what each wrote
// is there afterwards.
TEST_F(TwoInstancesTest, AProgramThatComesAndGoesLeavesTheLogOfAWalGlossaryToThoseWhoUseIt)
{
    makeGlossary(path(), std::vector<QString>{"abacus"});
    execSql(path(), "PRAGMA journal_mode=WAL");
    {
        // This connection stays open after its commit. It has to be there before Database::open,
        // because SQLite can leave WAL mode only when no other connection has the file open.
        OtherProgram other(path(), "BEGIN");
        other.exec("INSERT INTO TPNote (ShortDesc) VALUES ('theirs')");
        other.commit();
        Database mine = Database::open(path());
        RecordSet set = mine.openRecordSet(QStringLiteral("TPNote"));
        const QString entries = list(QStringLiteral("list.htm"), 50, QStringLiteral("entry "));
        const CliRun import =
            runCliProgram({"import", "--db", path(), "--in", entries}, folder.path());
        EXPECT_EQ(import.exitCode, ExitSuccess) << import.err.toStdString();
        EXPECT_EQ(import.out, "Imported 50 records.\n");
        const CliRun count = runCliProgram({"count", "--db", path()}, folder.path());
        // abacus, theirs and the 50 imported entries, some of which may still be only in the log.
        EXPECT_EQ(count.out, "52 records\n") << count.err.toStdString();
        // SQLite deletes the log when the last connection closes. Two are still open here, so the
        // import and the count, on leaving, must not have taken themselves for the last.
        EXPECT_TRUE(QFile::exists(path() + "-wal")) << "the log of the open glossary is gone";

        set.startNew();
        set.setValue(Field::ShortDesc, QStringLiteral("mine"));
        set.commit();
        other.exec("INSERT INTO TPNote (ShortDesc) VALUES ('theirs again')");
        // Opened anew so that it sees the record the other connection has just added: 52 and one
        // more from each side make 54.
        EXPECT_EQ(mine.openRecordSet(QStringLiteral("TPNote")).recordCount(), 54);
    }
    // Asked after the block has closed both connections, so it shows that what was in the log has
    // reached the glossary or can still be read from it.
    EXPECT_EQ(db("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "54");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc IN ('abacus', 'theirs', 'mine', "
                 "'theirs again')"),
              "4");
}

} // namespace
