/*
 * Prints from the main window, which prints the record shown, and from the reports window, which
 * prints either the selected rows or the whole glossary. The lines sent to a fake printer and the
 * texts sent to a fake message service are read back and compared. The reports window fills its
 * list when activated; Exit only hides it with that list, while closing it makes the next opening
 * read the glossary again. Several tests leave the first record before printing, to check that
 * app.noteSet ends on the main window's record.
 */
#include "main_window_fixture.h"
#include "platform/private_profile.h"
#include "print/reports_window.h"
#include "qt_printers.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <map>

using namespace dexil;
using namespace dexil::test;

namespace {

class PrintCommandsTest : public MainWindowTest {
protected:
    // Opens File > Reports, waits until the window is shown and runs its
    // activation, which fills its list.
    frmTPReports* openReports()
    {
        window->findChild<QAction*>("mnuReports")->trigger();
        // Looked up as a child of the main window, so after Exit this finds the same hidden object
        // again, and after a close and its deletion a new one.
        auto* reports = window->findChild<frmTPReports*>();
        // A fatal ASSERT returns without a value and cannot be used in a function that returns a
        // pointer. The failure is noted here and the caller may receive null.
        EXPECT_NE(reports, nullptr);
        if (reports) {
            // The offscreen platform does not always hand activation back to
            // a window shown again, so formActivate is run here.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(reports));
            reports->formActivate();
        }
        return reports;
    }
    QListView* list(frmTPReports* reports) { return reports->findChild<QListView*>("lstKeys"); }
    int rows(frmTPReports* reports) { return list(reports)->model()->rowCount(); }
    QString termAt(frmTPReports* reports, int row)
    {
        return list(reports)->model()->index(row, 0).data().toString();
    }
    void selectRow(frmTPReports* reports, int row)
    {
        QListView* view = list(reports);
        // Select without Clear adds the row to those already selected, so calls in a row build up
        // a selection of several entries.
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
    }
    void press(frmTPReports* reports, const char* button)
    {
        QTest::mouseClick(reports->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // The terms of the record blocks the printer received, in order.
    std::vector<QString> printedTerms() const
    {
        std::vector<QString> terms;
        for (const QString& line : printer.texts()) {
            // The label is twelve characters, six spaces and "Term: ", which is what mid(12) cuts
            // off: "      Term: apple" gives "apple".
            if (line.startsWith("      Term: "))
                terms.push_back(line.mid(12).trimmed());
        }
        return terms;
    }
    // The number of lines the printer receives when no record is printed, be it for an empty
    // glossary or an empty selection. It has to follow any change to the printed header.
    std::size_t headerLines() const { return 9; }
};

TEST_F(PrintCommandsTest, PrintingSelectedEntriesFollowsTheListAndShowsProgress)
{
    // The records are stored out of alphabetical order, so the order of the list, of the records
    // and of the selecting can be told apart.
    startWith({"j", "c", "a", "h", "e", "b", "g", "d", "i", "f"});
    frmTPReports* reports = openReports();
    ASSERT_NE(reports, nullptr);
    ASSERT_EQ(rows(reports), 10);
    EXPECT_EQ(termAt(reports, 0), "a") << "the list is sorted";
    QStringList progress;
    QObject::connect(reports, &frmTPReports::countShown,
                     [&](const QString& text) { progress << text; });
    // Rows 7, 1 and 4 are h, b and e. The printout expected below is b, e, h: the list's order
    // decides, not the order of selecting.
    for (int row : {7, 1, 4})
        selectRow(reports, row);

    press(reports, "cmdPrint");
    EXPECT_EQ(printedTerms(), (std::vector<QString>{"b", "e", "h"}));
    // Progress counts rows of the list and not printed records: three are selected, yet
    // "Processing 0" to "Processing 9" are expected for the ten rows, then an empty text that
    // clears the label.
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("Processing %1").arg(i);
    expected << "";
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(reports->findChild<QLabel*>("lblCount")->text(), "");
    EXPECT_EQ(messages.messages().back().text, "Document is done printing.");
    EXPECT_EQ(printer.endedJobs(), 1);
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "j") << "back on the main window's record";
    EXPECT_EQ(shownTerm(), "j");
    EXPECT_TRUE(reports->findChild<QPushButton*>("cmdPrint")->isEnabled());
}

TEST_F(PrintCommandsTest, TheListIsSortedAsTheGlossarysSortedSetsAreAndPrintsInThatOrder)
{
    // By the user's locale and without regard to letter case: terms that
    // differ only in case keep the order of their records.
    const QString eclair = QString::fromUtf8("\xC3\xA9"
                                             "clair");
    // Sorting by character code would put the lower-case words after Zebra and the accented one
    // last. In the order expected here it stands between date and Zebra, and Apple stays before
    // apple because its record comes first.
    const std::vector<QString> terms{"Zebra", eclair, "Apple", "Date", "apple", "date", "banana"};
    glossary(QStringLiteral("terms.mdb"), terms);
    lastFilename(QStringLiteral("terms.mdb"));
    ASSERT_TRUE(start());
    frmTPReports* reports = openReports();
    ASSERT_NE(reports, nullptr);
    QStringList listed;
    for (int row = 0; row < rows(reports); ++row)
        listed << termAt(reports, row);
    const QStringList expected{"Apple", "apple", "banana", "Date", "date", eclair, "Zebra"};
    EXPECT_EQ(listed, expected);

    for (int row = 0; row < rows(reports); ++row)
        selectRow(reports, row);
    press(reports, "cmdPrint");
    EXPECT_EQ(printedTerms(), std::vector<QString>(expected.begin(), expected.end()));
}

TEST_F(PrintCommandsTest, PrintingWithNothingSelectedPrintsTheHeaderOnly)
{
    startWith({"a", "b"});
    frmTPReports* reports = openReports();
    press(reports, "cmdPrint");
    EXPECT_EQ(printer.texts().size(), headerLines());
    EXPECT_EQ(messages.messages().back().text, "Document is done printing.");
}

TEST_F(PrintCommandsTest, PrintAllPrintsEveryRecordInTheMainWindowsOrder)
{
    startWith({"e", "d", "c", "b", "a"});
    // Moves to d, so that a run which left the set on the first or the last record would fail the
    // check at the end.
    click("cmdNext");
    frmTPReports* reports = openReports();
    press(reports, "cmdAll");
    // Print All follows the order of the records, not the sorted list, which would begin with a.
    EXPECT_EQ(printedTerms(), (std::vector<QString>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(messages.messages().back().text, "Printing is done.");
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "d");
}

TEST_F(PrintCommandsTest, AnEmptyGlossaryPrintsTheHeaderAndNothingElse)
{
    startWith({});
    frmTPReports* reports = openReports();
    EXPECT_EQ(rows(reports), 0);
    press(reports, "cmdAll");
    EXPECT_EQ(printer.texts().size(), headerLines());
    EXPECT_EQ(messages.messages().back().text, "Printing is done.");
}

TEST_F(PrintCommandsTest, ATermWhoseRecordIsGoneIsReportedAndPrintsNothing)
{
    startWith({"a", "b", "c"});
    frmTPReports* reports = openReports();
    // Deleted after the list was filled, so b is still a row that can be selected but has no
    // record behind it.
    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'b'");
    for (int row = 0; row < 3; ++row)
        selectRow(reports, row);
    press(reports, "cmdPrint");
    EXPECT_EQ(printedTerms(), (std::vector<QString>{"a", "c"}));
    const auto texts = messageTexts();
    ASSERT_GE(texts.size(), 2u);
    // The last message is the closing one, so the report about b is the one before it. The
    // subtraction is on an unsigned size and needs the check for two messages above.
    EXPECT_TRUE(texts[texts.size() - 2].contains("no longer in the glossary"));
    EXPECT_TRUE(texts[texts.size() - 2].endsWith(": b"));
}

TEST_F(PrintCommandsTest, EnterPressesTheFocusedButtonAndPrintElsewhere)
{
    startWith({"a", "b"});
    // One key press: the widget that has the focus, the key with its modifiers, and the one button
    // that has to be clicked by it.
    struct Case {
        const char* focus;
        const char* keyName;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* pressed;
    };
    const Case cases[] = {
        {"lstKeys", "Enter", Qt::Key_Return, Qt::NoModifier, "cmdPrint"},
        {"lstKeys", "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "cmdPrint"},
        {"cmdPrint", "Enter", Qt::Key_Return, Qt::NoModifier, "cmdPrint"},
        {"cmdAll", "Enter", Qt::Key_Return, Qt::NoModifier, "cmdAll"},
        {"cmdAll", "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "cmdAll"},
        {"cmdExit", "Enter", Qt::Key_Return, Qt::NoModifier, "cmdExit"},
        {"cmdAll", "Esc", Qt::Key_Escape, Qt::NoModifier, "cmdExit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyName) + " on " + c.focus);
        // Opened again in each turn, because the cmdExit cases hide the window.
        frmTPReports* reports = openReports();
        ASSERT_NE(reports, nullptr);
        std::map<std::string, int> clicks;
        // The context object of the connections below. The buttons outlive a turn but `clicks`
        // does not; when `counting` is destroyed at the end of the turn, its connections go with
        // it, and no later click writes into a dead map. It is declared after the map so that it
        // is destroyed first.
        const QObject counting;
        for (QPushButton* button : reports->findChildren<QPushButton*>()) {
            QObject::connect(button, &QPushButton::clicked, &counting,
                             [&clicks, button] { ++clicks[button->objectName().toStdString()]; });
        }
        QWidget* focused = reports->findChild<QWidget*>(c.focus);
        focused->setFocus(Qt::TabFocusReason);
        // focusWidget() tells which child holds the focus within the window even when the window
        // itself is not active, which hasFocus() would require.
        ASSERT_EQ(reports->focusWidget(), focused);
        QTest::keyClick(focused, c.key, c.modifiers);
        // Comparing the whole map also fails when a second button is clicked or the right one is
        // clicked twice.
        EXPECT_EQ(clicks, (std::map<std::string, int>{{c.pressed, 1}}));
        // A job's buttons are disabled while it runs: none stays so.
        for (QPushButton* button : reports->findChildren<QPushButton*>())
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
}

TEST_F(PrintCommandsTest, ExitKeepsTheListAndWritesTheGeometry)
{
    startWith({"a", "b"});
    frmTPReports* reports = openReports();
    // Four different values, so that two entries swapped in the profile would be noticed.
    reports->setLeft(1500);
    reports->setTop(1200);
    reports->setWidth(6000);
    reports->setHeight(5000);
    press(reports, "cmdExit");
    EXPECT_FALSE(reports->isVisible());
    const QString ini = folder.file("dexil.ini");
    EXPECT_EQ(readProfileInt("Layout", "RptLeft", 0, ini), 1500);
    EXPECT_EQ(readProfileInt("Layout", "RptTop", 0, ini), 1200);
    EXPECT_EQ(readProfileInt("Layout", "RptWidth", 0, ini), 6000);
    EXPECT_EQ(readProfileInt("Layout", "RptHeight", 0, ini), 5000);

    click("cmdNew");
    type("txtSDesc", "added later");
    click("cmdUpdate");
    EXPECT_EQ(openReports(), reports) << "the hidden window comes back";
    EXPECT_EQ(rows(reports), 2) << "with its list as it was";

    reports->close();
    // The closed window is deleted by a posted event, and no event loop runs here to deliver it.
    // Without this line openReports could still find the old window with its list of two.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmTPReports* reloaded = openReports();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(rows(reloaded), 3);
}

TEST_F(PrintCommandsTest, TheMainWindowsPrintLeavesUnsavedEditsInPlace)
{
    glossary("terms.mdb", {});
    execSql(
        folder.file("terms.mdb"),
        "INSERT INTO TPNote (ShortDesc, Note830, Log) VALUES ('apple', 'stored text', 'notes')");
    lastFilename("terms.mdb");
    ASSERT_TRUE(start());
    type("txtNote", "typed, not saved");
    click("cmdPrint");
    EXPECT_EQ(text("txtNote"), "typed, not saved");
    EXPECT_EQ(printedTerms(), (std::vector<QString>{"apple"}));
    const auto texts = printer.texts();
    // The printed note is indented by twelve spaces, the width of the label. Finding the stored
    // text there shows that the printout came from the record and not from the box.
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString(12, ' ') + "stored text"), texts.end());
    // This message has no full stop, unlike the one of the reports window, and the comparison is
    // exact.
    EXPECT_EQ(messages.messages().back().text, "Document is done printing");
    EXPECT_TRUE(find<QPushButton>("cmdPrint")->isEnabled());
}

TEST_F(PrintCommandsTest, PrintingToTheFileSaysSoAndWritesTheFile)
{
    startWith({"apple"});
    app.settings.PrintToFile = 1;
    app.settings.PrintFilename = QStringLiteral("out.prt"); // in the program folder
    click("cmdPrint");
    EXPECT_EQ(messages.messages().back().text, "Document is done printing to file.");
    const QByteArray file = TempFolder::read(folder.file("out.prt"));
    EXPECT_TRUE(file.contains("      Term: apple")) << file.toStdString();
    EXPECT_TRUE(printer.texts().empty());

    // Printing to file is still on but has no file name now: the user is told so instead of
    // getting a printout.
    app.settings.PrintFilename = QString();
    click("cmdPrint");
    EXPECT_EQ(messages.messages().back().text,
              "You need to specify a filename on the Preferences screen.");
}

// Print shows what is stored now: a record another program changed prints
// as changed, one it deleted is reported and nothing is printed.
TEST_F(PrintCommandsTest, PrintTakesTheRecordAsStoredNowNotAsItWasShown)
{
    startWith({"apple", "bezel"});
    click("cmdNext");
    // It is the term itself that changes, so the record has to be found again by something other
    // than the term on show.
    execSql(folder.file("terms.mdb"), "UPDATE TPNote SET ShortDesc = 'bezel, bevelled' "
                                      "WHERE ShortDesc = 'bezel'");
    click("cmdPrint");
    EXPECT_EQ(printedTerms(), std::vector<QString>{"bezel, bevelled"});

    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'bezel, bevelled'");
    // The fake printer still holds the first printout, so the check is that the number of lines
    // does not grow.
    const std::size_t printed = printer.texts().size();
    messages = FakeMessageService();
    click("cmdPrint");
    EXPECT_EQ(printer.texts().size(), printed) << "nothing more was printed";
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].startsWith("Error: 3167 ")) << messageTexts()[0].toStdString();
    EXPECT_TRUE(find<QPushButton>("cmdPrint")->isEnabled());
}

// Another program deletes a record and adds one while the window is open:
// the reports window lists, and Print All prints, the glossary as it is
// stored now, in the window's order, and the window's record stays.
TEST_F(PrintCommandsTest, TheReportsWindowReadsTheGlossaryAsStoredNow)
{
    startWith({"e", "d", "c", "b", "a"});
    click("cmdNext");
    // One record goes and one comes, so the count stays at five and proves nothing alone; the
    // terms checked below show that b is missing and f is there.
    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'b'; "
                                      "INSERT INTO TPNote (ShortDesc) VALUES ('f')");
    frmTPReports* reports = openReports();
    ASSERT_EQ(rows(reports), 5) << messageTexts().front().toStdString();
    EXPECT_EQ(termAt(reports, 0), "a");
    EXPECT_EQ(termAt(reports, 4), "f");
    press(reports, "cmdAll");
    EXPECT_EQ(printedTerms(), (std::vector<QString>{"e", "d", "c", "a", "f"}));
    EXPECT_EQ(messages.messages().back().text, "Printing is done.");
    EXPECT_EQ(app.noteSet.text(u"ShortDesc"), "d");
    EXPECT_EQ(shownTerm(), "d");
}

} // namespace
