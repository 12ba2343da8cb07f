/*
 * Drives the program's window against glossary files that cannot be opened, and against one that
 * opens but holds odd field values. For each bad file a test takes a snapshot, keeps a condition
 * alive for one block while the file is opened, from the menu or as the last used file at
 * start-up, and then compares the file with the snapshot. Messages pile up in one list, so checks
 * on a later action note the list's length first and look only past it. The odd glossary is
 * browsed, published and printed, and must come out unchanged too.
 */
#include "robust_window_fixture.h"
#include "robustness_support.h"

#include <QFileInfo>

using namespace dexil;
using namespace dexil::test;

namespace {

class BadDatabaseWindowTest : public RobustWindowTest,
                              public ::testing::WithParamInterface<BadDatabase> {
protected:
    // The bad glossary, made in a folder of its own so that whatever Dexil
    // might leave beside it shows in the folder's listing.
    QString makeBad()
    {
        QDir(folder.path()).mkdir(QStringLiteral("bad"));
        return GetParam().make(folder.file("bad"));
    }

    // The one message of the failed open says what is wrong with which file.
    void expectTheFaultTold(const QString& path)
    {
        const BadDatabase& bad = GetParam();
        // A fatal assertion leaves only this helper, not the test that called it. Here it keeps
        // the index below from reading an empty list.
        ASSERT_EQ(messageTexts().size(), 1u);
        const QString message = messageTexts()[0];
        // The space after the number matters: with 13 the prefix is "Error: 13 ", which a message
        // starting "Error: 130 " does not match.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Error: %1 ").arg(bad.number)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(bad.textPart))) << message.toStdString();
        EXPECT_TRUE(message.contains(QFileInfo(path).fileName())) << message.toStdString();
    }
    // At start-up the window then opens with no record.
    void expectTheFaultReported(const QString& path)
    {
        expectTheFaultTold(path);
        EXPECT_EQ(text("lblreccount"), "0 records");
        EXPECT_EQ(shownTerm(), "");
        EXPECT_FALSE(app.noteSet.isOpen());
    }

    // With nothing open the window still answers: moves do nothing, Save
    // says that no glossary is open, and a good glossary opens again.
    void expectTheWindowStillWorks()
    {
        // The count taken before an action is also the index of the first message the action adds.
        // After the single start-up fault it is 1, so messageTexts()[1] is the answer to Save.
        const std::size_t before = messageTexts().size();
        click("cmdNext");
        click("cmdLast");
        EXPECT_EQ(messageTexts().size(), before) << "moves stay silent";
        type("txtSDesc", QStringLiteral("typed"));
        click("cmdUpdate");
        ASSERT_GT(messageTexts().size(), before);
        EXPECT_TRUE(messageTexts()[before].contains("No glossary database is open"))
            << messageTexts()[before].toStdString();

        // Counted afresh because Save has added to the list; opening the good glossary must add
        // nothing more.
        const std::size_t afterSave = messageTexts().size();
        openWithTheMenu(folder.file("terms.mdb"));
        EXPECT_EQ(messageTexts().size(), afterSave);
        EXPECT_EQ(shownTerm(), "abacus");
        EXPECT_EQ(text("lblreccount"), "2 records");
        click("cmdNext");
        EXPECT_EQ(shownTerm(), "bezel");
        // The term typed while nothing was open must not turn up as a third row once a glossary is
        // open again.
        EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2") << "nothing typed was stored";
    }
};

TEST_P(BadDatabaseWindowTest, FileOpenReportsTheFaultKeepsTheFileAndStaysUsable)
{
    if (GetParam().readOnly() && runningAsRoot())
        GTEST_SKIP() << "root may write any file, so permissions cannot make one read-only";
    startWith({"abacus", "bezel"});
    // Moving off the first record makes a silent reopening visible: a glossary opened anew would
    // show "abacus", not "bezel".
    click("cmdNext");
    const QString path = makeBad();
    const FileSnapshot before = FileSnapshot::of(path);
    {
        // The block ends the condition's life before the second snapshot, so both snapshots are
        // taken with no condition in force.
        BadCondition condition(GetParam(), path);
        openWithTheMenu(path);
        expectTheFaultTold(path);
    }
    EXPECT_EQ(FileSnapshot::of(path), before);
    // The glossary that was open stays open, on the record it showed.
    EXPECT_EQ(shownTerm(), "bezel");
    EXPECT_EQ(text("lblreccount"), "2 records");
    EXPECT_EQ(app.currentFile, "terms.mdb");
    EXPECT_EQ(app.dbBaseName, "terms");
    // Showing the old record is not enough; saving an edit and reading it back from the file
    // proves that the set behind the window still writes to the first glossary.
    type("txtNote", QStringLiteral("still saved"));
    click("cmdUpdate");
    for (const QString& message : messageTexts())
        EXPECT_FALSE(message.contains("No glossary database is open")) << message.toStdString();
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'bezel'"), "still saved");
    click("cmdFirst");
    EXPECT_EQ(shownTerm(), "abacus");
}

TEST_P(BadDatabaseWindowTest, AtStartUpTheFaultIsReportedAndTheWindowOpensUsable)
{
    if (GetParam().readOnly() && runningAsRoot())
        GTEST_SKIP() << "root may write any file, so permissions cannot make one read-only";
    // Not opened at start-up: this good glossary is there for expectTheWindowStillWorks to open
    // after the fault.
    glossary(QStringLiteral("terms.mdb"), {"abacus", "bezel"});
    const QString path = makeBad();
    // Relative to the folder the program starts in: the setting holds 49 characters.
    lastFilename(QDir(folder.path()).relativeFilePath(path));
    const FileSnapshot before = FileSnapshot::of(path);
    {
        BadCondition condition(GetParam(), path);
        ASSERT_TRUE(start());
        expectTheFaultReported(path);
    }
    EXPECT_EQ(FileSnapshot::of(path), before);
    expectTheWindowStillWorks();
}

INSTANTIATE_TEST_SUITE_P(BadDatabases, BadDatabaseWindowTest, ::testing::ValuesIn(badDatabases()),
                         caseName);

// A glossary whose fields hold values of the wrong kind, or NULL, opens:
// each field reads as what it holds or as empty, and nothing stops.
class OddGlossaryWindowTest : public RobustWindowTest {
protected:
    void startWithOddGlossary()
    {
        // In a folder of its own, whose listing shows anything left beside it.
        QDir(folder.path()).mkdir(QStringLiteral("db"));
        makeOddGlossary(odd);
        lastFilename(QStringLiteral("db/odd.mdb"));
        // Taken before the program starts, so a change made by merely opening the glossary shows
        // as well.
        before = FileSnapshot::of(odd);
        ASSERT_TRUE(start());
    }
    bool checked(const char* box) { return find<QCheckBox>(box)->isChecked(); }
    std::vector<QString> messagesSince(std::size_t count) const
    {
        // Both iterators must come from the same list, hence the local copy. The count may equal
        // the list's size, which gives an empty result, but must not exceed it.
        const std::vector<QString> all = messageTexts();
        return std::vector<QString>(all.begin() + qsizetype(count), all.end());
    }
    // The fields the reports of unreadable values name, in order.
    static std::vector<QString> fieldsNamed(const std::vector<QString>& reports)
    {
        std::vector<QString> fields;
        for (const QString& report : reports) {
            EXPECT_TRUE(report.startsWith("Error: 13 Type mismatch: the field "))
                << report.toStdString();
            // Sections count from 0 between spaces: in "Error: 13 Type mismatch: the field
            // PubFlag" they run Error:, 13, Type, mismatch:, the, field, PubFlag, so the name is
            // section 6.
            fields.push_back(report.section(u' ', 6, 6));
        }
        return fields;
    }

    // The base class is built first, so its folder exists when this path is formed; the db folder
    // itself is made only in startWithOddGlossary.
    const QString odd = folder.file("db/odd.mdb");
    FileSnapshot before;
};

TEST_F(OddGlossaryWindowTest, BrowsingShowsWhatEachFieldHoldsAndReportsWhatCannotBeRead)
{
    startWithOddGlossary();
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(text("txtSDesc"), "42");
    EXPECT_EQ(text("txtNote"), "abc") << "the text ends at its NUL";
    EXPECT_EQ(text("txtLog"), "3.5");
    EXPECT_EQ(text("txtCat"), "7");
    EXPECT_EQ(text("txtSubCat"), QString(QChar::ReplacementCharacter) + u'(');
    EXPECT_EQ(text("txtEntryDate"), "");
    EXPECT_EQ(text("txtExpDate"), "");
    EXPECT_FALSE(checked("chkPubFlag"));
    EXPECT_FALSE(checked("chkNew"));
    // Each value that cannot be read gives one report, while its box stays unchecked or its text
    // empty. The numbers in text fields above are shown as text and give none.
    EXPECT_EQ(fieldsNamed(messageTexts()),
              std::vector<QString>({"PubFlag", "NewFlag", "EntryDate", "ExpireDate"}));

    std::size_t seen = messageTexts().size();
    click("cmdNext");
    for (const char* box :
         {"txtSDesc", "txtNote", "txtLog", "txtCat", "txtSubCat", "txtEntryDate", "txtExpDate"})
        EXPECT_EQ(text(box), "") << box;
    EXPECT_FALSE(checked("chkPubFlag"));
    EXPECT_FALSE(checked("chkNew"));
    EXPECT_TRUE(messagesSince(seen).empty()) << "NULL is an empty field, not an error";

    seen = messageTexts().size();
    click("cmdNext");
    EXPECT_EQ(text("txtSDesc"), "plain");
    EXPECT_EQ(text("txtNote"), "An ordinary definition.");
    EXPECT_EQ(text("txtCat"), "Fruit");
    // Empty like the NULL date of the record before, but this one holds an unreadable value, so it
    // is reported below.
    EXPECT_EQ(text("txtEntryDate"), "");
    EXPECT_FALSE(text("txtExpDate").isEmpty());
    EXPECT_FALSE(checked("chkPubFlag")) << "the text 0 reads as no";
    EXPECT_TRUE(checked("chkNew"));
    EXPECT_EQ(fieldsNamed(messagesSince(seen)), std::vector<QString>({"EntryDate"}));

    seen = messageTexts().size();
    click("cmdNext");
    EXPECT_EQ(text("txtSDesc"), "42") << "Next wraps to the first record";
    click("cmdPrevious");
    EXPECT_EQ(text("txtSDesc"), "plain");
    // Reports come again each time a record is shown: wrapping to the first record gives its four,
    // and going back to the last gives its one EntryDate, five in all.
    EXPECT_EQ(fieldsNamed(messagesSince(seen)),
              std::vector<QString>({"PubFlag", "NewFlag", "EntryDate", "ExpireDate", "EntryDate"}));

    EXPECT_EQ(FileSnapshot::of(odd), before) << "browsing changes nothing";
}

TEST_F(OddGlossaryWindowTest, PublishingAndPrintingTakeWhatCanBeReadAndChangeNothing)
{
    startWithOddGlossary();
    const std::size_t seen = messageTexts().size();

    // The page and the printout go into the outer folder, not into db, so they do not disturb the
    // listing compared at the end.
    publishWithTheDialog(QStringLiteral("odd.htm"));
    // The first record's flag is unreadable and the second's is NULL, and both count as never
    // reviewed; the third's text 0 reads as no, so it alone is published. The one message also
    // shows that publishing raises no type mismatch reports.
    EXPECT_EQ(messagesSince(seen),
              std::vector<QString>{"Done writing HTML file.\n\n"
                                   "Records published: 1 of 3\n"
                                   "Left out: 2\n"
                                   "  marked don't publish: 0\n"
                                   "  expired: 0\n"
                                   "  never reviewed (no don't-publish flag): 2\n"
                                   "  no expiry date: 0"});
    const QByteArray page = TempFolder::read(folder.file("odd.htm"));
    EXPECT_TRUE(page.contains("<a href=\"#plain\">plain</a>\r\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<dd>An ordinary definition.\r\n"));
    EXPECT_FALSE(page.contains("42")) << "an unreadable don't-publish flag is not published";
    EXPECT_TRUE(page.endsWith("</html>\r\n"));

    printAllToFile(QStringLiteral("odd.prt"));
    EXPECT_EQ(lastMessage(), "Printing is done.");
    const QByteArray printed = TempFolder::read(folder.file("odd.prt"));
    // Printing does not leave records out as publishing does: all three appear, even the one whose
    // fields are NULL.
    EXPECT_EQ(printed.count("      Term: "), 3) << printed.toStdString();
    EXPECT_TRUE(printed.contains("      Term: 42 "));
    EXPECT_TRUE(printed.contains("\r\n            abc\r\n")) << "the definition before its NUL";
    EXPECT_TRUE(printed.contains("      Term: plain "));
    EXPECT_FALSE(printed.contains(QByteArray(1, '\0'))) << "no zero byte is ever written";
    EXPECT_FALSE(page.contains(QByteArray(1, '\0')));

    EXPECT_EQ(FileSnapshot::of(odd), before);
}

} // namespace
