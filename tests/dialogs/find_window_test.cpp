/*
 * Drives the find window with keys and mouse clicks over a small glossary file written for each
 * test, and checks both what its list shows and what the main window does with a picked record.
 * SetUp writes the file, names it as the last one used and starts the program; open() then brings
 * up the window and waits for its first reading. A search ends some time after the key that caused
 * it, so the list is judged through settled() or listBecomes(), which wait. The shared record set
 * app.noteSet ties the two windows together: setPlace() takes its bookmark and edit mode, so a
 * test can tell a search, which leaves them alone, from a pick, which moves them.
 */
#include "dialog_fixture.h"
#include "dialogs/find_window.h"

#include <QCheckBox>
#include <QListView>

using namespace dexil;
using namespace dexil::test;

namespace {

// The rows are deliberately out of alphabetical order and mix case and accents, so table order and
// list order differ. "cream" stands in one definition and in one note but in no term, which the
// check box tests rely on.
const std::vector<RawRecord> Pastry = {
    {"tarte", "An open pie.", {}},
    {"Éclair", "Choux pastry filled with cream.", "French"},
    {"croissant", "A crescent of puff pastry.", "Almond cream inside"},
    {"ECLAIR au café", "Coffee flavoured.", {}},
    {"Strudel", "Layers of thin dough.", "Austrian"},
};

// The find window opened from the main window's File menu, over a small
// glossary of pastries; the main window shows its first record, "tarte".
class FindWindowTest : public DialogTest {
protected:
    // The file must exist and be named before start(), because the record shown right after it is
    // already checked. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        makeGlossary(folder.file("terms.mdb"), Pastry);
        lastFilename("terms.mdb");
        ASSERT_TRUE(start());
        ASSERT_EQ(shownTerm(), "tarte");
    }
    // Returns null if the window did not open, so callers wrap it in ASSERT_TRUE. A first reading
    // that does not end in time is only noted as a failure, and the window is still returned.
    frmFind* open()
    {
        finder = openFromMenu<frmFind>("mnuFind");
        EXPECT_TRUE(finder) << "the find window opened";
        if (finder) {
            EXPECT_TRUE(settled());
        }
        return finder;
    }
    // True once the glossary is read and the latest search has ended.
    bool settled()
    {
        // finder is tested on every poll because the QPointer turns null if the window is deleted
        // while waiting.
        return QTest::qWaitFor([this] { return finder && finder->searchDone(); }, 5000);
    }
    QListView* list() const { return in<QListView>(finder, "lstFound"); }
    QLineEdit* box() const { return in<QLineEdit>(finder, "txtFind"); }
    // Reads the display text of the model's rows from top to bottom, so comparing the result
    // checks the order as well as the contents.
    QStringList listed() const
    {
        QStringList terms;
        QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            terms << model->index(row, 0).data().toString();
        return terms;
    }
    // Types into the find box key by key, as the user does.
    void typeFind(const QString& keys)
    {
        box()->setFocus();
        QTest::keyClicks(box(), keys);
    }
    bool listBecomes(const QStringList& expected)
    {
        // Both conditions are needed: the rows may already match while a search is still running,
        // and a finished search may belong to an earlier key. Gives false after five seconds;
        // finder must be set.
        return QTest::qWaitFor([&] { return finder->searchDone() && listed() == expected; }, 5000);
    }
    // The shared set's place and state, to compare before and after.
    std::pair<std::optional<qint64>, RecordSet::EditMode> setPlace() const
    {
        return {app.noteSet.bookmark(), app.noteSet.editMode()};
    }

    // Turns null by itself when the window is deleted, which the Esc test accepts as closed.
    QPointer<frmFind> finder;
};

TEST_F(FindWindowTest, CtrlFOpensItAndItListsEveryTermInFoldedOrder)
{
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] {
        finder = window->findChild<frmFind*>();
        return finder && finder->isVisible();
    }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(finder->windowTitle(), "Find");
    // Folded, É and E both sort as e, so the two éclairs stand together after "croissant", and the
    // shorter term comes before the longer one that begins with it.
    EXPECT_EQ(listed(), (QStringList{"croissant", "Éclair", "ECLAIR au café", "Strudel", "tarte"}));
    EXPECT_EQ(window->findChild<QAction*>("mnuFind")->text(), "Fin&d...");

    // Ctrl+F again, from the main window, comes back to the same window
    // with its text selected: the next key starts a new search.
    QTest::keyClicks(box(), "tar");
    ASSERT_TRUE(listBecomes({"tarte"}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == finder; }));
    EXPECT_EQ(window->findChildren<frmFind*>().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), box());
    // Typed without clearing the box: only if "tar" is selected do these keys replace it.
    // Otherwise the box would hold "tarstru" and the list would be empty.
    QTest::keyClicks(box(), "stru");
    EXPECT_TRUE(listBecomes({"Strudel"}));
}

TEST_F(FindWindowTest, TypingNarrowsTheListIgnoringCaseAndAccents)
{
    ASSERT_TRUE(open());
    const auto before = setPlace();
    // Of the five terms only "croissant" has no e. The keys typed next are added to the box, so
    // the searches are "e", "ecl", "eclair au CAFE" and then that with an x, which matches
    // nothing.
    typeFind("e");
    EXPECT_TRUE(listBecomes({"Éclair", "ECLAIR au café", "Strudel", "tarte"}));
    typeFind("cl");
    EXPECT_TRUE(listBecomes({"Éclair", "ECLAIR au café"}));
    typeFind("air au CAFE");
    EXPECT_TRUE(listBecomes({"ECLAIR au café"}));
    typeFind("x");
    EXPECT_TRUE(listBecomes({}));
    EXPECT_EQ(in<QLabel>(finder, "lblFound")->text(), "0 records");
    box()->clear();
    EXPECT_TRUE(listBecomes({"croissant", "Éclair", "ECLAIR au café", "Strudel", "tarte"}));
    EXPECT_EQ(setPlace(), before) << "searching leaves the shared set where it was";
    EXPECT_EQ(shownTerm(), "tarte");
}

TEST_F(FindWindowTest, TheCheckBoxAlsoSearchesDefinitionsAndNotes)
{
    ASSERT_TRUE(open());
    // No term holds "cream", so the list is empty until the box is ticked; then the definition of
    // Éclair and the note of croissant match. Ticking must search again by itself, as nothing is
    // typed after it.
    typeFind("cream");
    EXPECT_TRUE(listBecomes({}));
    in<QCheckBox>(finder, "chkTexts")->click();
    EXPECT_TRUE(listBecomes({"croissant", "Éclair"}));
    box()->setText("french");
    EXPECT_TRUE(listBecomes({"Éclair"}));
    in<QCheckBox>(finder, "chkTexts")->click();
    EXPECT_TRUE(listBecomes({}));
}

TEST_F(FindWindowTest, TickedBeforeTheGlossaryIsReadTheTextsAreReadToo)
{
    // The first reading is still on its way when the box is ticked.
    window->findChild<QAction*>("mnuFind")->trigger();
    finder = window->findChild<frmFind*>();
    ASSERT_TRUE(finder);
    // The action is triggered directly because open() would wait for the reading to end. This
    // checks that the reading is indeed unfinished; otherwise the test would prove nothing about
    // ticking early.
    ASSERT_FALSE(finder->searchDone());
    in<QCheckBox>(finder, "chkTexts")->click();
    box()->setText("cream");
    EXPECT_TRUE(listBecomes({"croissant", "Éclair"}));
}

TEST_F(FindWindowTest, EnterShowsTheRecordInTheMainWindowAsTheCurrentRecord)
{
    ASSERT_TRUE(open());
    typeFind("strud");
    ASSERT_TRUE(listBecomes({"Strudel"}));
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(shownTerm(), "Strudel");
    EXPECT_EQ(text("txtNote"), "Layers of thin dough.");
    // The window's boxes alone could show the right text over a set standing elsewhere. Save
    // writes through the set, so its own record and edit mode are checked too.
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "Strudel");
    EXPECT_EQ(app.noteSet.editMode(), RecordSet::EditMode::Editing);
    EXPECT_TRUE(messages.messages().empty());

    // Save writes the record shown, and only it.
    type("txtNote", "Thin dough, rolled up.");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'Strudel'"),
              "Thin dough, rolled up.");
    // "tarte" was the record shown before the search; a set that had not moved would have had its
    // definition overwritten here.
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'tarte'"), "An open pie.");
    // Moving on goes from the record found, as from any other.
    click("cmdNext");
    EXPECT_NE(shownTerm(), "Strudel");
}

TEST_F(FindWindowTest, ArrowKeysAndDoubleClickChooseARow)
{
    ASSERT_TRUE(open());
    typeFind("eclair");
    ASSERT_TRUE(listBecomes({"Éclair", "ECLAIR au café"}));
    // The key goes to the text box, not the list: Down there moves the current row from 0 to 1,
    // and Return shows that row.
    QTest::keyClick(box(), Qt::Key_Down);
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(shownTerm(), "ECLAIR au café");

    const QModelIndex first = list()->model()->index(0, 0);
    // visualRect() gives viewport coordinates, so the clicks are sent to the viewport. Row 0 is
    // not the row just shown, so the double click has to change the record.
    const QPoint at = list()->visualRect(first).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(shownTerm(), "Éclair");
    EXPECT_EQ(text("txtLog"), "French");
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "Éclair");
}

TEST_F(FindWindowTest, EscClosesItAndLeavesTheSetInPlace)
{
    // Leaves the first record, so that a set put back to its start by the find window would be
    // noticed.
    click("cmdNext");
    ASSERT_EQ(shownTerm(), "Éclair");
    const auto before = setPlace();
    ASSERT_TRUE(open());
    typeFind("cro");
    ASSERT_TRUE(listBecomes({"croissant"}));
    QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return finder.isNull() || !finder->isVisible(); }));
    EXPECT_EQ(setPlace(), before);
    EXPECT_EQ(shownTerm(), "Éclair");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FindWindowTest, ARecordAddedInTheMainWindowIsFoundAfterComingBack)
{
    // The list is read here, before the record exists, so finding it later shows that coming back
    // to the window reads the glossary again.
    ASSERT_TRUE(open());
    // The user goes to the main window, adds a record and comes back.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    click("cmdNew");
    type("txtSDesc", "Pain au chocolat");
    click("cmdUpdate");
    finder->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == finder; }));
    typeFind("chocolat");
    EXPECT_TRUE(listBecomes({"Pain au chocolat"}));
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(shownTerm(), "Pain au chocolat");
}

TEST_F(FindWindowTest, ATermChangedInTheMainWindowIsFoundAsChangedAfterComingBack)
{
    ASSERT_TRUE(open());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    // The shown record, tarte, gets another term.
    type("txtSDesc", "Tarte Tatin");
    click("cmdUpdate");
    // Makes sure the new term is stored in the file first; otherwise a failed Save would look like
    // a failed search.
    ASSERT_EQ(db("SELECT count(*) FROM TPNote WHERE ShortDesc = 'Tarte Tatin'"), "1");
    finder->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == finder; }));
    typeFind("tatin");
    EXPECT_TRUE(listBecomes({"Tarte Tatin"}));
}

TEST_F(FindWindowTest, ARecordDeletedMeanwhileIsToldAndTheSetStaysInPlace)
{
    ASSERT_TRUE(open());
    typeFind("tart");
    ASSERT_TRUE(listBecomes({"tarte"}));
    // Another program deletes the record; this window's list still has it.
    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'Strudel'");
    // The find window was not left since the delete, so it has not read again and still lists
    // "Strudel". That stale row is the one picked below.
    box()->clear();
    typeFind("strudel");
    ASSERT_TRUE(listBecomes({"Strudel"}));
    const auto before = setPlace();
    QTest::keyClick(box(), Qt::Key_Return);
    ASSERT_FALSE(messages.messages().empty());
    EXPECT_EQ(setPlace(), before);
    EXPECT_EQ(shownTerm(), "tarte");
}

// A record another program added after the main window opened the glossary
// is found, and picking it shows it: the window takes it into its records.
TEST_F(FindWindowTest, ARecordAnotherProgramAddedIsShownWhenPicked)
{
    ASSERT_TRUE(open());
    execSql(folder.file("terms.mdb"),
            "INSERT INTO TPNote (ShortDesc, Note830) VALUES ('grape', 'In bunches.')");
    // Leaving the window and coming back makes it read the glossary again. Each step waits, since
    // activation arrives through the event loop.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    finder->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == finder; }));
    typeFind("grape");
    ASSERT_TRUE(listBecomes({"grape"}));
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(shownTerm(), "grape");
    EXPECT_EQ(text("txtNote"), "In bunches.");
    EXPECT_EQ(text("lblreccount"), "6 records");
    EXPECT_TRUE(messages.messages().empty()) << messageTexts().front().toStdString();
    // "grape" is the sixth and last record, so the next one wraps round to the first.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "tarte") << "the set is in the table's order, grape last";
}

// Records whose terms Find cannot tell apart: two Éclairs of different
// categories, two Tartes of one category with different definitions.
const std::vector<RawRecord> Namesakes = {
    {"Éclair", "Choux pastry filled with cream.", {}, "Pastry"},
    {"Tarte", "An open pie with fruit.", {}, "Pastry"},
    {"Éclair", "A flash of lightning, in French.", {}, "Weather"},
    {"Strudel", "Layers of thin dough.", {}, "Pastry"},
    {"Tarte", "A slap, in French slang: it can be cut short here.", {}, "Pastry"},
};

class FindNamesakesTest : public FindWindowTest {
protected:
    // Stands in for the base SetUp and does not call it, so these tests run over Namesakes instead
    // of Pastry.
    void SetUp() override
    {
        makeGlossary(folder.file("terms.mdb"), Namesakes);
        lastFilename("terms.mdb");
        ASSERT_TRUE(start());
        ASSERT_EQ(shownTerm(), "Éclair");
    }
};

TEST_F(FindNamesakesTest, SharedTermsShowTheCategoryOrTheStartOfTheDefinition)
{
    ASSERT_TRUE(open());
    // A term that occurs once stays bare. Shared terms get their category if that tells them
    // apart, otherwise the quoted start of the definition: 23 characters fit whole, while the
    // longer one is cut after 40 and gets an ellipsis.
    EXPECT_TRUE(listBecomes({"Éclair — Pastry", "Éclair — Weather", "Strudel",
                             "Tarte — “An open pie with fruit.”",
                             "Tarte — “A slap, in French slang: it can be cut s…”"}))
        << listed().join(u'|').toStdString();
    typeFind("tar");
    EXPECT_TRUE(listBecomes({"Tarte — “An open pie with fruit.”",
                             "Tarte — “A slap, in French slang: it can be cut s…”"}))
        << listed().join(u'|').toStdString();
}

TEST_F(FindNamesakesTest, EachRowOfASharedTermShowsItsOwnRecord)
{
    // rowid is the record's place in Namesakes counted from 1. The picks go 3, 1, 5, 2, starting
    // from record 1, so each one must move the set; a pick that did nothing would fail.
    const struct {
        const char* name;
        const char* typed;
        int downs;
        const char* row;
        qint64 rowid;
        const char* definition;
    } picks[] = {
        {"Éclair of another category", "eclair", 1, "Éclair — Weather", 3,
         "A flash of lightning, in French."},
        {"Éclair of its category", "eclair", 0, "Éclair — Pastry", 1,
         "Choux pastry filled with cream."},
        {"Tarte with a later definition", "tarte", 1,
         "Tarte — “A slap, in French slang: it can be cut s…”", 5,
         "A slap, in French slang: it can be cut short here."},
        {"Tarte with an earlier definition", "tarte", 0, "Tarte — “An open pie with fruit.”", 2,
         "An open pie with fruit."},
    };
    ASSERT_TRUE(open());
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.name);
        box()->clear();
        typeFind(pick.typed);
        // Both "eclair" and "tarte" leave two rows. Waiting for the count alone lets the
        // comparison of the row below report a wrong label by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finder->searchDone() && listed().size() == 2; }))
            << listed().join(u'|').toStdString();
        for (int i = 0; i < pick.downs; ++i)
            QTest::keyClick(box(), Qt::Key_Down);
        // The row the user picks tells which record it is.
        const QString row = list()->currentIndex().data().toString();
        EXPECT_EQ(row, QString::fromUtf8(pick.row));
        QTest::keyClick(box(), Qt::Key_Return);
        // Compares the bookmark, since the term is the same for both rows and could not show which
        // record was reached.
        EXPECT_EQ(app.noteSet.bookmark(), pick.rowid) << row.toStdString();
        EXPECT_EQ(text("txtNote"), pick.definition) << row.toStdString();
        EXPECT_TRUE(messages.messages().empty());
    }
}

} // namespace
