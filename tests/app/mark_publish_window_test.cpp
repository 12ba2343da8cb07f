#include "main_window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <sqlite3.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

const QString Question = "Mark every record that was never reviewed (imported without a "
                         "don't-publish flag) to be published?";

RawRecord row(const char* term, QVariant pubFlag)
{
    return RawRecord{term, "x", {}, "Cat", "", std::move(pubFlag), 0, "2026-01-05", "2027-01-05"};
}

// File > Mark unreviewed to publish..., with the fake message boxes.
class MarkPublishWindowTest : public test::MainWindowTest {
protected:
    void startWithImported()
    {
        startWithRows({row("imported", {}), row("hidden", 1), row("imported too", {})});
    }
    QAction* entry() const { return window->findChild<QAction*>("mnuMarkPublish"); }
    Qt::CheckState pubFlagBox() const { return find<QCheckBox>("chkPubFlag")->checkState(); }
    QString flags() const
    {
        return db("SELECT group_concat(ShortDesc || '=' || quote(PubFlag), '|') FROM (SELECT * "
                  "FROM TPNote ORDER BY rowid)");
    }
};

TEST_F(MarkPublishWindowTest, TheEntryStandsBesideTheImportsWithAKeyOfItsOwn)
{
    startWithImported();
    ASSERT_NE(entry(), nullptr);
    EXPECT_TRUE(entry()->isVisible());
    EXPECT_TRUE(entry()->isEnabled());
    EXPECT_EQ(entry()->text(), "&Mark unreviewed to publish...");
    const QList<QAction*> actions = window->findChild<QMenu*>("mnuFile")->actions();
    const qsizetype at = actions.indexOf(entry());
    ASSERT_GT(at, 0);
    EXPECT_EQ(actions[at - 1]->objectName(), "mnuImportWeb");
    // No other entry of the File menu shares its access key.
    QSet<QChar> keys;
    for (const QAction* action : actions) {
        const qsizetype amp = action->text().indexOf(u'&');
        if (action->isSeparator() || !action->isVisible() || amp < 0)
            continue;
        const QChar key = action->text().at(amp + 1).toLower();
        EXPECT_FALSE(keys.contains(key)) << action->objectName().toStdString();
        keys.insert(key);
    }
}

TEST_F(MarkPublishWindowTest, NoChangesNothing)
{
    startWithImported();
    messages.queueAnswer(Answer::No);
    entry()->trigger();
    EXPECT_EQ(messages.messages(), (std::vector<test::FakeMessageService::Message>{
                                       {test::FakeMessageService::Kind::Question, Question}}));
    EXPECT_EQ(flags(), "imported=NULL|hidden=1|imported too=NULL");
}

// Yes marks the records and says how many; the record shown shows its new
// flag at once, and the window goes on as after a move.
TEST_F(MarkPublishWindowTest, YesMarksTheRecordsAndTheShownOneShowsIt)
{
    startWithImported();
    ASSERT_EQ(shownTerm(), "imported");
    // No flag shows as a box not checked, as the flag 0 does.
    EXPECT_EQ(pubFlagBox(), Qt::Unchecked);
    messages.queueAnswer(Answer::Yes);
    entry()->trigger();
    EXPECT_EQ(messages.messages(), (std::vector<test::FakeMessageService::Message>{
                                       {test::FakeMessageService::Kind::Question, Question},
                                       {test::FakeMessageService::Kind::Information,
                                        "Marked 2 records to be published."}}));
    EXPECT_EQ(flags(), "imported=0|hidden=1|imported too=0");
    EXPECT_EQ(shownTerm(), "imported");
    EXPECT_EQ(pubFlagBox(), Qt::Unchecked);
    // The record shown is the stored one: a Save keeps the flag it now has.
    click("cmdUpdate");
    EXPECT_EQ(flags(), "imported=0|hidden=1|imported too=0");
    click("cmdNext");
    EXPECT_EQ(pubFlagBox(), Qt::Checked);
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "imported too");
    EXPECT_EQ(pubFlagBox(), Qt::Unchecked);
}

TEST_F(MarkPublishWindowTest, ALockedGlossaryIsReportedAndNothingIsMarked)
{
    startWithImported();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.file("terms.mdb")).constData(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    messages.queueAnswer(Answer::Yes);
    entry()->trigger();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[1].kind, test::FakeMessageService::Kind::Information);
    EXPECT_TRUE(messages.messages()[1].text.contains("is locked by another program"))
        << messages.messages()[1].text.toStdString();
    EXPECT_EQ(flags(), "imported=NULL|hidden=1|imported too=NULL");
    EXPECT_EQ(shownTerm(), "imported");
}

} // namespace

namespace {

// Marking changes no box the window shows, so what is being typed stays and
// is saved over the marked record.
TEST_F(MarkPublishWindowTest, WhatIsBeingTypedStaysAndIsSavedAfterTheMarks)
{
    startWithImported();
    type("txtNote", "typed before the marks");
    messages.queueAnswer(Answer::Yes);
    entry()->trigger();
    EXPECT_EQ(text("txtNote"), "typed before the marks");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 || '|' || quote(PubFlag) FROM TPNote WHERE rowid = 1"),
              "typed before the marks|0");
    for (const auto& m : messages.messages())
        EXPECT_NE(m.text, "Save the changes to this record?");
}

} // namespace
