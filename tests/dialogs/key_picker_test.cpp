/*
 * Exercises the window that lists a glossary's terms and hands the chosen one to the main window.
 * The tests prepare a glossary, start the program and show the picker through open(). The outcome
 * is read from the main window's fields, app.noteSet and the database, which have to agree. The
 * program has to be running before open(), because the picker's callbacks use window. A picker
 * that closes is destroyed, which the tests see through a QPointer.
 */
#include "dialog_fixture.h"
#include "dialogs/key_picker.h"
#include "print/reports_window.h"
#include "qt_printers.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>

using namespace dexil;
using namespace dexil::test;

namespace {

// cherry comes first, so it is the record shown after the start. The two apples share a term but
// not a note, which lets a test tell which of them was reached.
const std::vector<RawRecord> Fruit = {
    {"cherry", "Small and red.", {}, "Fruit"},
    {"apple", "Round.", {}, "Trees"},
    {"banana", "Long.", {}, "Fruit"},
    {"apple", "A second apple.", {}, "Trees"},
};

// The picker is shown the way any window of the program would show it, and
// chosen records go to the main window.
class KeyPickerTest : public DialogTest {
protected:
    void startWithFruit()
    {
        makeGlossary(folder.file("terms.mdb"), Fruit);
        lastFilename("terms.mdb");
        ASSERT_TRUE(start());
    }
    frmSearch* open()
    {
        picker = new frmSearch(
            app, [this](const QString& key) { window->showPickedRecord(key); },
            [this] { return window->mayLeaveShownRecord(); }, window.get());
        // Closing then deletes the window and clears the QPointer; a merely hidden window would
        // leave it set.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->show();
        picker->activateWindow();
        // Activation comes in the window system's own time and the list is filled on it, so
        // waiting here keeps the tests from reading the list too early.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == picker; }));
        return picker;
    }
    QListView* keys() const { return in<QListView>(picker, "lstKeys"); }
    int count() const { return keys()->model()->rowCount(); }
    QStringList listed() const
    {
        QStringList texts;
        for (int i = 0; i < count(); ++i)
            texts << keys()->model()->index(i, 0).data().toString();
        return texts;
    }
    void choose(const QString& key)
    {
        // indexOf finds the first match: apple gives row 0 of the two apples. A term that is not
        // listed gives -1 and stops at the check below.
        const int row = int(listed().indexOf(key));
        ASSERT_GE(row, 0) << key.toStdString();
        keys()->setCurrentIndex(keys()->model()->index(row, 0));
    }
    bool closed() { return unloaded(picker); }

    QPointer<frmSearch> picker;
};

TEST_F(KeyPickerTest, ItListsEveryShortTermSortedAndLeavesTheShownRecord)
{
    startWithFruit();
    click("cmdNext");
    ASSERT_EQ(shownTerm(), "apple");
    ASSERT_TRUE(open());
    EXPECT_EQ(picker->windowTitle(), "Search");
    EXPECT_EQ(listed(), (QStringList{"apple", "apple", "banana", "cherry"}));
    EXPECT_EQ(in<QLabel>(picker, "Label1")->text(), "Select a key to &edit.");
    EXPECT_EQ(in<QLabel>(picker, "Label1")->buddy(), keys());
    EXPECT_TRUE(in<QPushButton>(picker, "cmdOK")->isDefault());
    // The note tells the two apples apart: the set is still on the first one, so filling the list
    // has not moved it.
    EXPECT_EQ(app.noteSet.text(u"Note830"), "Round.");
    EXPECT_TRUE(messages.messages().empty());

    // The list is filled once: a second activation does not add to it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    // Called directly, so a second activation is certain to happen here. A list filled again would
    // hold 8 rows.
    picker->formActivate();
    EXPECT_EQ(count(), 4);
}

TEST_F(KeyPickerTest, ItSortsTheTermsAsTheGlossarysSortedSetsDo)
{
    // By the user's locale and without regard to letter case: terms that
    // differ only in case keep the order of their records, and a NULL term
    // is listed as empty beside the empty one.
    const QString aepfel = QString::fromUtf8("\xC3\x84pfel");
    makeGlossary(folder.file("terms.mdb"), std::vector<RawRecord>{
                                               {"cherry"},
                                               {"Banana"},
                                               {"Apple"},
                                               {""},
                                               {"apple"},
                                               {{}},
                                               {aepfel},
                                           });
    lastFilename("terms.mdb");
    ASSERT_TRUE(start());
    ASSERT_TRUE(open());
    // The A with diaeresis first compares as a plain A, so f before p puts it ahead of Apple.
    // Apple stays before apple because its record is the third and the other the fifth.
    const QStringList expected{"", "", aepfel, "Apple", "apple", "Banana", "cherry"};
    EXPECT_EQ(listed(), expected);

    // The sorted record set is held to the same expected list, so a change to either ordering
    // alone fails. A null and an empty QString compare equal here.
    QStringList sortedSet;
    RecordSet sorted = app.currentDb.openRecordSet("TPNote", SortOrder::parse(u"ShortDesc"));
    for (sorted.moveFirst(); !sorted.atEnd(); sorted.moveNext())
        sortedSet << sorted.text(u"ShortDesc");
    EXPECT_EQ(sortedSet, expected);
}

TEST_F(KeyPickerTest, ChoosingATermAndOkShowsItsRecordAndStartsItsEdit)
{
    startWithFruit();
    ASSERT_TRUE(open());
    choose("banana");
    press(picker, "cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_EQ(shownTerm(), "banana");
    EXPECT_EQ(text("txtNote"), "Long.");
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "banana");
    EXPECT_EQ(app.noteSet.editMode(), RecordSet::EditMode::Editing);

    // Save then writes the record the window shows.
    type("txtNote", "Long and yellow.");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'banana'"), "Long and yellow.");
    // cherry was shown before the choice; its unchanged note proves that Save did not write to the
    // old position.
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'cherry'"), "Small and red.");
}

TEST_F(KeyPickerTest, DoubleClickingATermDoesWhatOkDoes)
{
    startWithFruit();
    ASSERT_TRUE(open());
    choose("apple");
    // visualRect gives viewport coordinates, and an item view takes its mouse input through the
    // viewport, so both clicks go there.
    const QPoint at = keys()->visualRect(keys()->currentIndex()).center();
    QTest::mouseClick(keys()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(keys()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(closed());
    EXPECT_EQ(shownTerm(), "apple");
    EXPECT_EQ(text("txtNote"), "Round.") << "the first record with the term";
}

TEST_F(KeyPickerTest, ChoosingWhileANewRecordIsTypedShowsTheChosenOne)
{
    startWithFruit();
    click("cmdNew");
    ASSERT_TRUE(window->addingNew());
    ASSERT_TRUE(open());
    choose("cherry");
    press(picker, "cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_FALSE(window->addingNew());
    type("txtNote", "Dark red.");
    click("cmdUpdate");
    // An update keeps the count at 4; a choice that left the new record pending would make it 5 on
    // Save.
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "4") << "no record was added";
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'cherry'"), "Dark red.");
}

TEST_F(KeyPickerTest, ADeletedTermIsToldAndThePickerStaysWithItsList)
{
    startWithFruit();
    ASSERT_TRUE(open());
    const QStringList before = listed();
    // The user deletes the shown record (cherry) in the main window.
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    const QString shown = shownTerm();
    ASSERT_NE(shown, "cherry");
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == picker; }));

    choose("cherry");
    press(picker, "cmdOK");
    EXPECT_EQ(messageTexts().back(), "That record doesn't exist. Short Desc: cherry");
    EXPECT_FALSE(picker.isNull());
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(shownTerm(), shown);
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), shown) << "the set is back on the shown record";
}

TEST_F(KeyPickerTest, OkWithNoTermChosenLooksForAnEmptyTerm)
{
    startWithFruit();
    ASSERT_TRUE(open());
    // This deselects the row but leaves the current index alone, so a current row by itself must
    // not count as a choice.
    keys()->clearSelection();
    press(picker, "cmdOK");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"That record doesn't exist. Short Desc: "}));
    EXPECT_FALSE(picker.isNull());
    EXPECT_EQ(shownTerm(), "cherry");
}

TEST_F(KeyPickerTest, OnAnEmptyGlossaryTheListIsEmptyAndOkFindsNothing)
{
    startWith({});
    ASSERT_TRUE(open());
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(messages.messages().empty()) << "an empty glossary is not an error";
    press(picker, "cmdOK");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"That record doesn't exist. Short Desc: "}));
    EXPECT_FALSE(picker.isNull());

    // A record added meanwhile appears when the picker is next activated.
    click("cmdNew");
    type("txtSDesc", "first");
    click("cmdUpdate");
    // Filling once holds for a list that has terms; an empty one is filled on a later activation.
    picker->formActivate();
    EXPECT_EQ(listed(), (QStringList{"first"}));
}

TEST_F(KeyPickerTest, CancelClosesAndChangesNothing)
{
    startWithFruit();
    ASSERT_TRUE(open());
    choose("banana");
    press(picker, "cmdCancel");
    EXPECT_TRUE(closed());
    EXPECT_EQ(shownTerm(), "cherry");
    // Selecting a row moves nothing by itself: the set stays on cherry until OK.
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "cherry");
}

// Under the C locale the picker and the reports list sort by the Unicode
// root collation, letter case ignored: "\u00C4ngstr\u00F6m" beside "Angle",
// not after "Zoo".
TEST_F(KeyPickerTest, UnderTheCLocaleThePickerAndTheReportsListSortAsTheRootCollation)
{
    makeGlossary(folder.file("terms.mdb"),
                 std::vector<QString>{"Zoo", "\u00C4ngstr\u00F6m", "apple", "Angle", "\u00E9clair",
                                      "Eagle"});
    lastFilename("terms.mdb");
    // Set before start(), so the program never sorts under another locale in this test.
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(start());
    // By code point the accented capital, the accented e and apple would all come after Zoo. Here
    // the base letters decide first: Angle comes before the accented term because l precedes s.
    const QStringList expected = {"Angle", "\u00C4ngstr\u00F6m", "apple",
                                  "Eagle", "\u00E9clair",        "Zoo"};
    open();
    EXPECT_EQ(listed(), expected);
    picker->close();
    ASSERT_TRUE(closed());

    auto* reports = openFromMenu<frmTPReports>("mnuReports");
    ASSERT_NE(reports, nullptr);
    const QAbstractItemModel* list = in<QListView>(reports, "lstKeys")->model();
    QStringList shown;
    for (int i = 0; i < list->rowCount(); ++i)
        shown << list->index(i, 0).data().toString();
    EXPECT_EQ(shown, expected);
}

} // namespace
