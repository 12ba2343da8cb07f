/*
 * Runs the real main window over fake dialogs, message boxes, help, clock and printer, and checks
 * start-up, opening, exit, layout and keyboard use through its boxes, the settings file and SQL on
 * the glossary. Every test has its own scratch folder, and the settings and glossary for start-up
 * have to be in it before start() runs. Dialog results and answers are queued before the step that
 * asks for them; with nothing queued, the file dialog counts as cancelled and a question as
 * answered No. The suite names are aliases of one fixture class and serve to group the tests.
 */
#include "main_window_fixture.h"
#include "platform/private_profile.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QScreen>

using namespace dexil;
using namespace dexil::test;

namespace {

// One character that takes four bytes in UTF-8 and two QChars in a QString, so a limit counted in
// QChars gives another result than one counted in characters.
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

using StartUpTest = MainWindowTest;

TEST_F(StartUpTest, WithoutASettingsFileAGlossaryMadeFromTheTemplateOpensAtTheDefaultPlace)
{
    // The template has to be in the program folder before start(), as glossary.mdb is made from it
    // during start-up.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
    ASSERT_TRUE(start());
    EXPECT_TRUE(files.calls().empty()) << "the first glossary is opened without asking";
    EXPECT_EQ(window->left(), 800);
    EXPECT_EQ(window->top(), 800);
    EXPECT_EQ(window->width(), 10000);
    EXPECT_EQ(window->height(), 7000);
    EXPECT_EQ(app.currentFile, "glossary.mdb");
    EXPECT_EQ(app.dbBaseName, "glossary");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: glossary.mdb");
    EXPECT_EQ(text("lblreccount"), "0 records");
    // The fake clock stands at 22 December 2026, shown here as month, day and two-digit year.
    EXPECT_EQ(text("lblDate"), "12/22/26");
    EXPECT_EQ(app.todayDate, "12/22/26");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StartUpTest, TheSettingsPlaceTheWindowAndNameTheGlossary)
{
    glossary("terms.mdb", {"abacus", "bezel"});
    settingsFile("[Layout]\nMainLeft=120\nMainTop=240\nMainHeight=6000\nMainWidth=9000\n"
                 "[Misc]\nLastFilename=terms.mdb\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(window->left(), 120);
    EXPECT_EQ(window->top(), 240);
    EXPECT_EQ(window->width(), 9000);
    EXPECT_EQ(window->height(), 6000);
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(text("lblreccount"), "2 records");
    // The button row follows the stored width: 9000 - 100 - 4 * 375 = 7400 twips. With the default
    // width of 10000, the last of the four buttons comes to 10000 - 100 - 375 = 9525, the place
    // LayoutTest expects for cmdLast.
    EXPECT_EQ(window->places().at(u"cmdFirst").left, 9000 - 100 - 4 * 375);
}

TEST_F(StartUpTest, AMissingLastFileAsksAndCancellingReportsTheFailedOpen)
{
    lastFilename("gone.mdb");
    // Start-up succeeds although no glossary opens: the cancelled dialog leaves the old name, its
    // open fails with a message naming gone.mdb, and the window comes up without a record set.
    ASSERT_TRUE(start());
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0].filter, "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 3024 "));
    EXPECT_TRUE(messages.messages()[0].text.contains("gone.mdb"));
    EXPECT_EQ(shownTerm(), "");
    EXPECT_EQ(text("lblreccount"), "0 records");
    EXPECT_FALSE(app.noteSet.isOpen());
}

TEST_F(StartUpTest, AMissingLastFileAsksAndOpensThePickedOne)
{
    const QString picked = glossary("other.glossary.mdb", {"zither"});
    lastFilename("gone.mdb");
    files.queueResult(picked);
    ASSERT_TRUE(start());
    EXPECT_EQ(app.currentFile, picked);
    // The base name ends at the first dot, so "other.glossary.mdb" gives "other", while
    // currentFile and the title keep the full path.
    EXPECT_EQ(app.dbBaseName, "other");
    EXPECT_EQ(shownTerm(), "zither");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: " + picked);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StartUpTest, AnEmptyLastFileWithTheDialogCancelledEndsWithoutAMessage)
{
    settingsFile("[Misc]\nLastFilename=\n");
    // With an empty name there is no file left to try after the cancel, so formLoad returns false
    // and the window is not shown. A name whose file is missing, as in the tests above, still lets
    // the window open.
    EXPECT_FALSE(start());
    EXPECT_EQ(files.calls().size(), 1u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StartUpTest, ABadGlossaryIsReportedAndTheWindowOpensWithNoRecord)
{
    folder.write("terms.mdb", "this is not a database");
    lastFilename("terms.mdb");
    ASSERT_TRUE(start());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 3343 "));
    // The buttons have to cope with having no open record set. Next says nothing and Delete asks
    // its question, so the count goes from 1 to 2.
    click("cmdNext");
    click("cmdDelete");
    EXPECT_EQ(messages.messages().size(), 2u) << "only Delete's question";
}

TEST_F(StartUpTest, ALongLastFileIsReopenedWithoutAskingAndSavedWhole)
{
    const QString documents = folder.file("home/user/Documents/Dexil");
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString path =
        glossary("home/user/Documents/Dexil/terminology-glossary-2026.mdb", {"abacus"});
    // The part below the scratch folder is 55 characters long and the rest depends on the machine.
    // This stops the test where the whole path would be too short to count as long.
    ASSERT_GT(path.size(), 70);
    lastFilename(path);
    ASSERT_TRUE(start());
    EXPECT_TRUE(files.calls().empty()) << "the last glossary is reopened without asking";
    EXPECT_EQ(app.currentFile, path);
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: " + path);
    EXPECT_TRUE(messages.messages().empty());

    messages.queueAnswer(Answer::Yes);
    window->cmdExitClick();
    EXPECT_EQ(readProfileString("Misc", "LastFilename", "", 1000, folder.file("dexil.ini")), path);
}

using OpenTest = MainWindowTest;

TEST_F(OpenTest, OpeningAnotherGlossaryShowsItsFirstRecordAndCount)
{
    startWith({"abacus"});
    const QString other = glossary("second.mdb", {"lute", "lyre", "oud"});
    files.queueResult(other);
    window->mnuOpenClick();
    EXPECT_EQ(shownTerm(), "lute");
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(app.currentFile, other);
    EXPECT_EQ(app.dbBaseName, "second");
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "lyre");
}

TEST_F(OpenTest, CancelledWithNothingPickedBeforeKeepsTheOldRecordsAndForgetsTheName)
{
    startWith({"abacus", "bezel"});
    window->mnuOpenClick();
    EXPECT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(app.currentFile, "");
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "bezel") << "the old record set stays open";

    messages.queueAnswer(Answer::Yes);
    window->cmdExitClick();
    // The default "unset" tells a missing key from one stored empty: the result "" means that the
    // exit wrote the forgotten name.
    EXPECT_EQ(readProfileString("Misc", "LastFilename", "unset", 99, folder.file("dexil.ini")), "");
}

TEST_F(OpenTest, CancelledAfterAnEarlierPickReopensThatFile)
{
    startWith({"abacus"});
    const QString other = glossary("second.mdb", {"lute"});
    files.queueResult(other);
    window->mnuOpenClick();
    // New leaves an empty record on show, which the reopened file's first record has to replace.
    click("cmdNew");
    window->mnuOpenClick(); // cancelled: the dialog still holds second.mdb
    EXPECT_EQ(app.currentFile, other);
    EXPECT_EQ(shownTerm(), "lute");
}

using ExitTest = MainWindowTest;

TEST_F(ExitTest, AnsweringNoChangesNothingWhicheverWayExitIsReached)
{
    startWith({"abacus"});
    window->cmdExitClick();
    window->mnuExitClick();
    // close() returns false when the window refuses the close event, so answering No also stops a
    // close that comes from the window itself.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.messages().size(), 3u);
    for (const auto& m : messages.messages()) {
        EXPECT_EQ(m.kind, FakeMessageService::Kind::Question);
        EXPECT_EQ(m.text, "Do you really want to exit?");
    }
    EXPECT_FALSE(ended);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(readProfileString("Misc", "LastFilename", "unset", 99, folder.file("dexil.ini")),
              "terms.mdb");
    // startWith wrote a settings file without a Layout section, so "unset" shows that none of the
    // three refused exits saved anything.
    EXPECT_EQ(readProfileString("Layout", "MainLeft", "unset", 99, folder.file("dexil.ini")),
              "unset");
}

TEST_F(ExitTest, AnsweringYesSavesTheSettingsAndEnds)
{
    startWith({"abacus"});
    window->setWidth(9990);
    window->setLeft(15);
    // Changed in memory alone; the value reaches dexil.ini through the save on exit.
    app.settings.DefExpDays = 30;
    messages.queueAnswer(Answer::Yes);
    click("cmdExit");
    EXPECT_TRUE(ended);
    const QString ini = folder.file("dexil.ini");
    EXPECT_EQ(readProfileInt("Layout", "MainWidth", 0, ini), 9990);
    EXPECT_EQ(readProfileInt("Layout", "MainLeft", 0, ini), 15);
    EXPECT_EQ(readProfileInt("Layout", "MainHeight", 0, ini), 7000);
    EXPECT_EQ(readProfileInt("Preferences", "DefExpDays", 0, ini), 30);
    EXPECT_EQ(readProfileString("Misc", "LastFilename", "", 99, ini), "terms.mdb");
    // Numbers are written with a blank after the equals sign. The raw text is checked as well
    // because readProfileInt above reads the same value past that blank.
    EXPECT_TRUE(TempFolder::read(ini).contains("MainWidth= 9990"));
}

TEST_F(ExitTest, ClosingTheWindowAsksTooAndYesEnds)
{
    startWith({"abacus"});
    messages.queueAnswer(Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(ended);
    // One question for the whole close: ending the program after Yes does not ask a second time.
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(QFile::exists(folder.file("dexil.ini")));
}

using LayoutTest = MainWindowTest;

TEST_F(LayoutTest, ControlsSitAtTheirTwipsTurnedIntoPixels)
{
    startWith({"abacus"});
    // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips and the note box at 1050,
    // 1440, 7890, 3300 becomes 70, 96, 526, 220 in pixels. Taking the resolution from the screen
    // keeps the test right at other scalings.
    const double perPixel = 1440.0 / window->screen()->logicalDotsPerInchX();
    const auto pixels = [&](int twips) { return int(std::lround(twips / perPixel)); };
    const TwipsRect note = window->places().at(u"txtNote");
    EXPECT_EQ(note, (TwipsRect{1050, 1440, 7890, 3300}));
    EXPECT_EQ(find<QPlainTextEdit>("txtNote")->geometry(),
              QRect(pixels(1050), pixels(1440), pixels(7890), pixels(3300)));
    EXPECT_EQ(find<QPushButton>("cmdLast")->x(), pixels(9525));

    window->setWidth(4000);
    // cmdNew keeps its distance from the right edge: 4000 - 400 = 3600 twips.
    EXPECT_EQ(window->places().at(u"cmdNew").left, 3600);
    EXPECT_EQ(find<QPushButton>("cmdNew")->x(), pixels(3600));

    // Minimizing and restoring must leave the layout and the width as they were, whatever size the
    // window reports in between.
    window->showMinimized();
    window->showNormal();
    EXPECT_EQ(window->places().at(u"cmdNew").left, 3600);
    EXPECT_EQ(window->width(), 4000);
}

TEST_F(LayoutTest, TheWindowHasEveryControlAndMenuAsDesigned)
{
    startWith({"abacus"});
    for (const ControlDesign& design : mainWindowControls()) {
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(design.name));
        ASSERT_NE(widget, nullptr) << design.name;
        EXPECT_EQ(widget->isVisible(), !design.hidden) << design.name;
        EXPECT_EQ(widget->isEnabled(), !design.disabled) << design.name;
    }
    EXPECT_EQ(find<QPushButton>("cmdUpdate")->text(), "&Save");
    EXPECT_EQ(find<QCheckBox>("chkPubFlag")->text(), "Don't p&ublish");
    // Each box with a designed maximum counts characters, not UTF-16 units.
    for (const ControlDesign& design : mainWindowControls()) {
        // A maximum of 0 stands for no designed limit, so there is nothing to fill up.
        if (design.maxLength == 0)
            continue;
        SCOPED_TRACE(design.name);
        auto* box = find<QLineEdit>(design.name);
        // For a maximum of 50 this is 100 QChars, which a limit counted in QChars would cut to
        // half. The next two steps go three characters over, first with the emoji and then with
        // plain letters, and expect exactly the maximum to stay.
        box->setText(Emoji.repeated(design.maxLength));
        EXPECT_EQ(box->text(), Emoji.repeated(design.maxLength));
        box->setText(Emoji.repeated(design.maxLength + 3));
        EXPECT_EQ(box->text(), Emoji.repeated(design.maxLength));
        box->setText(QString(design.maxLength + 3, u'x'));
        EXPECT_EQ(box->text(), QString(design.maxLength, u'x'));
    }
    // The loop left its last text in the box, 53 letters cut to 50, which pins the term's designed
    // maximum to a fixed number.
    EXPECT_EQ(find<QLineEdit>("txtSDesc")->text(), QString(50, u'x'));
    EXPECT_EQ(find<QLabel>("lblCat")->buddy(), find<QLineEdit>("txtCat"));
    EXPECT_EQ(find<QLabel>("lblExpDate")->buddy(), find<QLineEdit>("txtExpDate"));
    EXPECT_EQ(find<QLabel>("lblNotes")->buddy(), find<QPlainTextEdit>("txtNote"));

    auto* import = window->findChild<QAction*>("mnuImportDL");
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->isVisible());
    EXPECT_FALSE(import->isEnabled());
    QStringList fileMenu;
    // actions() returns hidden entries too, so "&Import Def list" is in the expected list although
    // the user does not see it.
    for (QAction* action : window->findChild<QMenu*>("mnuFile")->actions())
        fileMenu << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The designed entries, and Find, the CSV entries, the web-page import and
    // the marking of imported records beside them.
    EXPECT_EQ(fileMenu, (QStringList{"&New", "&Open", "-", "Fin&d...", "&Reports",
                                     "P&ublish HTML...", "&Import Def list", "&Export CSV...",
                                     "Import CS&V...", "Import &web page...",
                                     "&Mark unreviewed to publish...", "Pre&fs...", "-", "E&xit"}));
}

TEST_F(LayoutTest, TabMovesThroughTheBoxesInDesignedOrder)
{
    startWith({"abacus"});
    QWidget* widget = find<QLineEdit>("txtSDesc");
    QStringList order;
    for (int i = 0; i < 8; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        // The focus chain also runs through hidden widgets and ones that take no focus, which Tab
        // passes over, so they are skipped here as well.
        while (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, (QStringList{"txtSDesc", "txtCat", "txtSubCat", "txtNote", "txtLog",
                                  "cmdFirst", "cmdPrevious", "cmdNext"}));
}

using KeyboardTest = MainWindowTest;

TEST_F(KeyboardTest, EnterSavesEscCancelsAndCtrlEnterAddsALine)
{
    startWith({"abacus"});
    auto* term = find<QLineEdit>("txtSDesc");
    term->setFocus();
    term->setText("abacus II");
    QTest::keyClick(term, Qt::Key_Return);
    EXPECT_EQ(db("SELECT ShortDesc FROM TPNote"), "abacus II");

    term->setText("typed");
    // Esc brings back the stored term, which is the one saved by Enter just before, not the one
    // the glossary opened with.
    QTest::keyClick(term, Qt::Key_Escape);
    EXPECT_EQ(shownTerm(), "abacus II");

    auto* note = find<QPlainTextEdit>("txtNote");
    note->setFocus();
    QTest::keyClicks(note, "one");
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(note, "two");
    EXPECT_EQ(note->toPlainText(), "one\ntwo");
    // Key_Enter is the keypad's key and Key_Return the main one. In the note box either saves
    // without adding a line; it takes Ctrl to add one.
    QTest::keyClick(note, Qt::Key_Enter);
    EXPECT_EQ(db("SELECT Note830 FROM TPNote"), "one\ntwo");
}

TEST_F(KeyboardTest, TheTermBoxTakesFiftyCharactersTypedOrPastedAndSavesThemWhole)
{
    startWith({"abacus"});
    auto* term = find<QLineEdit>("txtSDesc");
    term->setFocus();
    // 49 letters and one emoji make 50 characters but 51 QChars, so the emoji fits only if
    // characters are counted.
    term->setText(QString(49, u'a'));
    term->end(false);
    term->insert(Emoji); // as an input method hands it over
    EXPECT_EQ(term->text(), QString(49, u'a') + Emoji);
    QTest::keyClicks(term, "bc");
    term->insert(Emoji);
    EXPECT_EQ(term->text(), QString(49, u'a') + Emoji) << "a full box takes no more";
    QTest::keyClick(term, Qt::Key_Return);
    EXPECT_EQ(db("SELECT ShortDesc FROM TPNote"), QString(49, u'a') + Emoji);

    // A paste keeps what fits, from its start, and the text around it.
    term->setText(QString(46, u'a'));
    term->setCursorPosition(10);
    QGuiApplication::clipboard()->setText("x" + Emoji + "yz!");
    term->paste();
    EXPECT_EQ(term->text(), QString(10, u'a') + "x" + Emoji + "yz" + QString(36, u'a'));
    EXPECT_EQ(term->cursorPosition(), 15);
    // The box is full again, so a paste at its start must neither go in nor push letters out at
    // the end.
    term->setCursorPosition(0);
    QGuiApplication::clipboard()->setText(Emoji);
    term->paste();
    EXPECT_EQ(term->text(), QString(10, u'a') + "x" + Emoji + "yz" + QString(36, u'a'));

    // Fifty emoji are 100 QChars, and the stored term has to hold them all.
    term->setText(Emoji.repeated(50));
    QTest::keyClick(term, Qt::Key_Return);
    EXPECT_EQ(db("SELECT ShortDesc FROM TPNote"), Emoji.repeated(50));
}

TEST_F(KeyboardTest, LeavingTheEntryDateDerivesAnEmptyExpiryDate)
{
    startWith({"abacus"});
    app.settings.DefExpDays = 90;
    type("txtEntryDate", "3/1/1997");
    type("txtExpDate", "");
    // The expiry date is derived when the entry date loses the focus, so the focus is moved in and
    // out again; setting the text does not start it. From 3/1/1997, 30 days lead to 3/31, 60 to
    // 4/30 and 90 to 5/30.
    find<QLineEdit>("txtEntryDate")->setFocus();
    find<QLineEdit>("txtSDesc")->setFocus();
    EXPECT_EQ(text("txtExpDate"), "5/30/1997");

    type("txtExpDate", "4/1/1997");
    find<QLineEdit>("txtEntryDate")->setFocus();
    find<QLineEdit>("txtSDesc")->setFocus();
    EXPECT_EQ(text("txtExpDate"), "4/1/1997") << "a date already there is kept";
}

TEST_F(KeyboardTest, HelpShowsTheContentsAndTheSearch)
{
    startWith({"abacus"});
    click("cmdHelp");
    window->findChild<QAction*>("mnuContents")->trigger();
    window->findChild<QAction*>("mnuSearch")->trigger();
    // The help button and the Contents entry each ask for the contents, hence the two equal calls
    // in front of the search.
    EXPECT_EQ(help.calls(), (std::vector<QString>{"contents", "contents", "search"}));
}

} // namespace

namespace {

TEST_F(KeyboardTest, AccessKeysFocusTheBoxesAndPressTheButtons)
{
    startWith({"abacus", "bezel"});
    const std::pair<Qt::Key, const char*> labels[] = {
        {Qt::Key_R, "txtSDesc"}, {Qt::Key_C, "txtCat"},       {Qt::Key_E, "txtSubCat"},
        {Qt::Key_T, "txtNote"},  {Qt::Key_Y, "txtEntryDate"}, {Qt::Key_I, "txtExpDate"},
    };
    for (auto [key, box] : labels) {
        // The key goes to the window and not to a box, so the focus can reach the right box only
        // through the access key.
        QTest::keyClick(window.get(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), box);
    }
    // A button's access key presses it at once, as a click does.
    QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(shownTerm(), "bezel");
    QTest::keyClick(window.get(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(shownTerm(), "abacus");
    QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(window->addingNew());
    EXPECT_EQ(shownTerm(), "");
    QTest::keyClick(window.get(), Qt::Key_W, Qt::AltModifier);
    // Qt clicks a check box by its access key with a short animation, so the change is waited for,
    // whereas the buttons above are checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find<QCheckBox>("chkNew")->isChecked(); }));
}

TEST_F(KeyboardTest, WhatIsTypedRightAfterAButtonsAccessKeyGoesToTheRecordItShows)
{
    startWith({"abacus", "bezel"});
    // A quick typist: the term follows Alt+N at once, then Alt+L moves on.
    QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
    // The keys go to whatever has the focus right after Alt+N, with no wait between, so this also
    // shows that New puts the focus in the term box in time.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cherry"));
    // Gives a delayed button press time to arrive; without the wait, one that replaced the typed
    // text later would go unnoticed.
    QTest::qWait(300);
    EXPECT_EQ(shownTerm(), "cherry") << "no letter went to the record shown before";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(db("SELECT group_concat(ShortDesc, ' ') FROM TPNote"), "abacus bezel cherry");
    // Two access keys in a row: the move to the first record has to be finished before Alt+T and
    // the letter, or "x" would end up in the note of "cherry".
    QTest::keyClick(window.get(), Qt::Key_1, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::qWait(300);
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(text("txtNote"), "x") << "typed into the record moved to, not the one before";
}

} // namespace
