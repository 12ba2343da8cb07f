/*
 * Exercises the help window from the outside: the tests call showContents(), showSearch() and
 * showTopic(), then look up the window's parts by object name and send them key presses and mouse
 * clicks. Most of them use a fixture that writes a generated help file and gives the service a
 * function returning its path, so a test can switch files by changing path_. Where the user has
 * landed is judged by the text line at the top of the browser and by the scroll position. The last
 * test builds its own service to check who owns a window that has no parent.
 */
#include "platform/widgets/qt_help_service.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace dexil {
namespace {

// A help file whose topics are long enough that each can be scrolled to the
// top of the window.
QByteArray helpText()
{
    struct Topic {
        const char* id;
        const char* title;
        const char* keywords;
    };
    // The keyword exit belongs to two topics on purpose: the search must then list it twice, each
    // time with the topic's title in brackets. Keywords are separated by semicolons.
    const Topic topics[] = {
        {"dates", "Typing dates", "dates; entry date; expiry date"},
        {"printing", "Printing records", "printing; print file; reports"},
        {"exit", "Leaving Dexil", "exit; quitting"},
        {"messages", "Messages", "exit; errors"},
    };
    QByteArray html = "<html><body><h1>Dexil Help</h1>\n"
                      "<h2 id=\"contents\" data-keywords=\"contents\">Contents</h2>\n";
    // These links follow the order of the topics, so the first one on the page leads to "Typing
    // dates". The Back and Forward test relies on that when it presses Tab once.
    for (const Topic& topic : topics)
        html += QByteArray("<p><a href=\"#") + topic.id + "\">" + topic.title + "</a></p>\n";
    for (const Topic& topic : topics) {
        html += QByteArray("<h2 id=\"") + topic.id + "\" data-keywords=\"" + topic.keywords +
                "\">" + topic.title + "</h2>\n";
        for (int i = 0; i < 40; ++i)
            html += QByteArray("<p>About ") + topic.title + ", paragraph " + QByteArray::number(i) +
                    ".</p>\n";
    }
    return html + "</body></html>\n";
}

// The helpers are public because the lambdas in the keyword test reach them through a reference to
// this class, where protected members would not be accessible.
class QtHelpServiceTest : public ::testing::Test {
public:
    QtHelpServiceTest() : path_(folder_.write("dexil.hlp", helpText()))
    {
        mainWindow_.resize(400, 300);
        mainWindow_.show();
    }

    QWidget* helpWindow() const { return mainWindow_.findChild<QWidget*>("helpWindow"); }
    // Gives null when there is no help window or no child of that name and type, so a test can
    // assert on the result before using it.
    template <typename T> T* part(const char* name) const
    {
        QWidget* window = helpWindow();
        return window ? window->findChild<T*>(name) : nullptr;
    }
    QTextBrowser* browser() const { return part<QTextBrowser>("helpText"); }
    QLineEdit* keyword() const { return part<QLineEdit>("helpKeyword"); }
    QListWidget* keywords() const { return part<QListWidget>("helpKeywords"); }

    // Skips hidden rows to give what the user sees; the list's own count() includes them. The list
    // must exist before this is called.
    QStringList listedKeywords() const
    {
        QStringList listed;
        for (int row = 0; row < keywords()->count(); ++row) {
            if (!keywords()->item(row)->isHidden())
                listed.append(keywords()->item(row)->text());
        }
        return listed;
    }

    // The text of the line at the top of the browser's visible area.
    QString topLine() const { return browser()->cursorForPosition(QPoint(10, 10)).block().text(); }

protected:
    // The order of these members matters: the folder has to exist before path_ is filled from it,
    // and help_ comes last so that it is destroyed before the window and the path it refers to.
    test::TempFolder folder_;
    QString path_;
    QWidget mainWindow_;
    // The path is handed over as a function that reads path_ when called, so a later change of
    // path_ reaches the service.
    QtHelpService help_{&mainWindow_, [this] { return path_; }, QStringLiteral("Dexil Help")};
};

TEST_F(QtHelpServiceTest, ContentsShowTheHelpFileFromItsBeginning)
{
    help_.showContents();
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_TRUE(helpWindow()->isVisible());
    // The help window is a child of the main window, yet it must be a window of its own that
    // leaves the main window usable.
    EXPECT_TRUE(helpWindow()->isWindow());
    EXPECT_FALSE(helpWindow()->isModal());
    EXPECT_EQ(helpWindow()->windowTitle(), "Dexil Help");
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(browser()->isVisible());
    const QString shown = browser()->toPlainText();
    EXPECT_TRUE(shown.startsWith("Dexil Help\nContents\nTyping dates"))
        << shown.left(80).toStdString();
    EXPECT_TRUE(shown.contains("About Messages, paragraph 39."));
    EXPECT_EQ(browser()->verticalScrollBar()->value(), 0);
    // Shows that there is something to scroll; without it, a position of 0 would prove nothing.
    EXPECT_GT(browser()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(keyword()->isVisible()) << "the contents come without the search pane";
}

TEST_F(QtHelpServiceTest, SearchListsEveryKeywordSortedWithoutRegardToCase)
{
    help_.showContents();
    help_.showSearch();
    ASSERT_NE(keywords(), nullptr);
    EXPECT_TRUE(keyword()->isVisible());
    EXPECT_TRUE(keywords()->isVisible());
    EXPECT_GE(keywords()->width(), 150) << "the pane opens wide enough to read";
    // A widget has the focus only while its window is active, so the focus check has to wait for
    // this.
    EXPECT_TRUE(QTest::qWaitForWindowActive(helpWindow()));
    EXPECT_TRUE(keyword()->hasFocus()) << "the user can type a keyword at once";
    // The four topics bring 3, 3, 2 and 2 keywords and the contents heading one more, which makes
    // 11 rows. Only exit carries titles, because only it is shared by two topics.
    EXPECT_EQ(listedKeywords(),
              QStringList({"contents", "dates", "entry date", "errors", "exit (Leaving Dexil)",
                           "exit (Messages)", "expiry date", "print file", "printing", "quitting",
                           "reports"}));
    EXPECT_TRUE(browser()->isVisible()) << "the help text stays beside the list";
}

TEST_F(QtHelpServiceTest, TypingListsOnlyTheKeywordsThatBeginWithIt)
{
    help_.showSearch();
    ASSERT_NE(keyword(), nullptr);
    // A match must start at the beginning of the keyword and ignores case: "EX" finds three rows,
    // and "print f" narrows two rows down to one. The empty entry follows "z", which matches
    // nothing, so the full list has to come back from an empty one.
    const std::pair<const char*, QStringList> cases[] = {
        {"e", {"entry date", "errors", "exit (Leaving Dexil)", "exit (Messages)", "expiry date"}},
        {"EX", {"exit (Leaving Dexil)", "exit (Messages)", "expiry date"}},
        {"expi", {"expiry date"}},
        {"print", {"print file", "printing"}},
        {"print f", {"print file"}},
        {"z", {}},
        {"",
         {"contents", "dates", "entry date", "errors", "exit (Leaving Dexil)", "exit (Messages)",
          "expiry date", "print file", "printing", "quitting", "reports"}},
    };
    for (const auto& [typed, listed] : cases) {
        SCOPED_TRACE(typed);
        keyword()->clear();
        QTest::keyClicks(keyword(), typed);
        EXPECT_EQ(listedKeywords(), listed);
        // The current row must follow the filter: the first visible row after each change, and
        // none when nothing matches, in which case the Show button is disabled too.
        QListWidgetItem* current = keywords()->currentItem();
        if (listed.isEmpty()) {
            EXPECT_EQ(current, nullptr);
        } else {
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->text(), listed.first()) << "the first match is chosen";
        }
        EXPECT_EQ(part<QPushButton>("helpShow")->isEnabled(), !listed.isEmpty());
    }
}

TEST_F(QtHelpServiceTest, ChoosingAKeywordShowsItsTopic)
{
    // One way to pick a keyword: the text typed to filter the list, the action that makes the
    // choice, and the heading that must then be at the top.
    struct Way {
        const char* description;
        const char* typed;
        std::function<void(QtHelpServiceTest&)> choose;
        const char* topic;
    };
    const Way ways[] = {
        {"Enter in the keyword field", "print",
         [](QtHelpServiceTest& t) { QTest::keyClick(t.keyword(), Qt::Key_Return); },
         "Printing records"},
        {"the arrow keys, then Enter", "ex",
         [](QtHelpServiceTest& t) {
             // "ex" leaves exit (Leaving Dexil), exit (Messages) and expiry date, with the first
             // one current. Down, pressed in the keyword field, must move the list to the second,
             // so Enter opens Messages.
             QTest::keyClick(t.keyword(), Qt::Key_Down);
             QTest::keyClick(t.keyword(), Qt::Key_Return);
         },
         "Messages"},
        {"the Show button", "quit",
         [](QtHelpServiceTest& t) {
             // "quit" leaves only quitting, which belongs to "Leaving Dexil".
             QTest::mouseClick(t.part<QPushButton>("helpShow"), Qt::LeftButton);
         },
         "Leaving Dexil"},
        {"a double click", "",
         [](QtHelpServiceTest& t) {
             QListWidget* list = t.keywords();
             QListWidgetItem* item = list->findItems("expiry date", Qt::MatchExactly).value(0);
             // A failure here leaves only the lambda; the test itself continues with the checks
             // after it.
             ASSERT_NE(item, nullptr);
             const QPoint at = list->visualItemRect(item).center();
             // Mouse events go to the viewport, the widget inside the list that receives them and
             // whose coordinates visualItemRect() uses.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         },
         "Typing dates"},
        {"Enter in the list", "err",
         [](QtHelpServiceTest& t) { QTest::keyClick(t.keywords(), Qt::Key_Return); }, "Messages"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.description);
        // Goes back to the beginning in each round, so that a scroll position above 0 later on can
        // only come from this round's choice.
        help_.showContents();
        help_.showSearch();
        ASSERT_NE(keyword(), nullptr);
        ASSERT_EQ(browser()->verticalScrollBar()->value(), 0);
        keyword()->clear();
        QTest::keyClicks(keyword(), way.typed);
        way.choose(*this);
        EXPECT_GT(browser()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(topLine(), way.topic);
    }
}

TEST_F(QtHelpServiceTest, ContentsAfterASearchGoBackToTheBeginning)
{
    help_.showSearch();
    QTest::keyClicks(keyword(), "quit");
    QTest::keyClick(keyword(), Qt::Key_Return);
    ASSERT_EQ(topLine(), "Leaving Dexil");
    help_.showContents();
    EXPECT_EQ(browser()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(topLine(), "Dexil Help");
    EXPECT_FALSE(keyword()->isVisible());
}

TEST_F(QtHelpServiceTest, ATopicIsShownWithoutTheSearchPane)
{
    help_.showSearch();
    // The argument is a topic's id, not a keyword. As a keyword, exit would fit two topics; as an
    // id it names only "Leaving Dexil".
    help_.showTopic("exit");
    EXPECT_EQ(topLine(), "Leaving Dexil");
    EXPECT_FALSE(keyword()->isVisible());
    // An unknown id must leave the window up; the place it then shows is not checked.
    help_.showTopic("no-such-topic");
    EXPECT_TRUE(helpWindow()->isVisible());
}

// Back and Forward, by their buttons and by Alt+Left and Alt+Right, retrace
// the places shown: the beginning, the topics asked for, chosen in the
// search or reached by a link.
TEST_F(QtHelpServiceTest, BackAndForwardRetraceThePlacesShown)
{
    help_.showContents();
    auto* back = part<QPushButton>("helpBack");
    auto* forward = part<QPushButton>("helpForward");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(back->text(), "Back");
    EXPECT_EQ(forward->text(), "Forward");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    help_.showTopic("printing");
    // Opening the search pane adds no place of its own; only the topic chosen in it does.
    help_.showSearch();
    QTest::keyClicks(keyword(), "quit");
    QTest::keyClick(keyword(), Qt::Key_Return);
    ASSERT_EQ(topLine(), "Leaving Dexil");
    // A link within the file, followed from the keyboard: Tab to the first
    // link of the page, Enter to follow it.
    help_.showContents();
    // The browser needs the focus for Tab to move to a link in its text.
    browser()->setFocus();
    QTest::keyClick(browser(), Qt::Key_Tab);
    QTest::keyClick(browser(), Qt::Key_Return);
    ASSERT_EQ(topLine(), "Typing dates");
    ASSERT_TRUE(QTest::qWaitForWindowActive(helpWindow()));

    // Five places have been visited by now: the beginning, printing, exit, the beginning again and
    // dates. Four steps back therefore reach the first place, and four forward return to the last.
    const struct {
        const char* how;
        std::function<void()> press;
        const char* topLine;
    } steps[] = {
        {"Back", [&] { QTest::mouseClick(back, Qt::LeftButton); }, "Dexil Help"},
        {"Alt+Left", [&] { QTest::keyClick(browser(), Qt::Key_Left, Qt::AltModifier); },
         "Leaving Dexil"},
        {"Back", [&] { QTest::mouseClick(back, Qt::LeftButton); }, "Printing records"},
        {"Back", [&] { QTest::mouseClick(back, Qt::LeftButton); }, "Dexil Help"},
        {"Forward", [&] { QTest::mouseClick(forward, Qt::LeftButton); }, "Printing records"},
        {"Alt+Right", [&] { QTest::keyClick(browser(), Qt::Key_Right, Qt::AltModifier); },
         "Leaving Dexil"},
        {"Alt+Right", [&] { QTest::keyClick(browser(), Qt::Key_Right, Qt::AltModifier); },
         "Dexil Help"},
        {"Alt+Right", [&] { QTest::keyClick(browser(), Qt::Key_Right, Qt::AltModifier); },
         "Typing dates"},
    };
    for (const auto& step : steps) {
        step.press();
        EXPECT_EQ(topLine(), QString::fromLatin1(step.topLine)) << step.how;
    }
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled()) << "at the last place";

    // A new place after Back drops the places ahead.
    QTest::mouseClick(back, Qt::LeftButton);
    // Back has moved from dates to the second visit of the beginning, so messages takes the place
    // of dates. One more Back returns to that beginning, with messages now ahead.
    help_.showTopic("messages");
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(topLine(), QString("Dexil Help"));
    EXPECT_TRUE(forward->isEnabled());
}

// However large it was left, the help window is shown within the available
// area of its screen.
TEST_F(QtHelpServiceTest, TheWindowFitsTheScreen)
{
    help_.showContents();
    QWidget* window = helpWindow();
    ASSERT_NE(window, nullptr);
    const QRect available = window->screen()->availableGeometry();
    // Hidden first, so that the next request has to show the window again with the oversized
    // geometry.
    window->hide();
    window->setGeometry(available.left() + 50, available.top() + 40, available.width() * 2,
                        available.height() * 3 / 2);
    // Makes sure the setup took effect; if the window already fitted, the checks below would pass
    // without testing anything.
    ASSERT_FALSE(available.contains(window->frameGeometry()));
    help_.showSearch();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    help_.showContents();
    EXPECT_TRUE(available.contains(window->frameGeometry()));
}

TEST_F(QtHelpServiceTest, AMissingHelpFileIsReportedInTheWindow)
{
    // The folder other does not exist either. The path is changed before the first request, so no
    // earlier text can be left in the browser.
    const QString missing = folder_.file("other/dexil.hlp");
    path_ = missing;
    help_.showContents();
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(browser()->toPlainText().trimmed(),
              QStringLiteral("The help file %1 could not be read: No such file or directory.")
                  .arg(missing));
    help_.showSearch();
    // The search must still open without a readable file, with an empty list.
    EXPECT_EQ(keywords()->count(), 0);
}

TEST_F(QtHelpServiceTest, TheFileIsReadAgainWhenItsPathOrContentChanges)
{
    help_.showContents();
    ASSERT_TRUE(browser()->toPlainText().contains("Typing dates"));

    path_ = folder_.write("moved.hlp", "<h2 id=\"new\" data-keywords=\"fresh\">Moved help</h2>");
    // The new path has to be noticed by a search request as well, both in the text and in the
    // keywords.
    help_.showSearch();
    EXPECT_EQ(browser()->toPlainText(), "Moved help");
    EXPECT_EQ(listedKeywords(), QStringList({"fresh"}));

    // Same path, new content. The text differs in length, so the file's size changes even if both
    // writes get the same modification time.
    folder_.write("moved.hlp",
                  "<h2 id=\"new\" data-keywords=\"fresher\">Changed help, longer</h2>");
    help_.showContents();
    EXPECT_EQ(browser()->toPlainText(), "Changed help, longer");
}

TEST_F(QtHelpServiceTest, ASecondRequestBringsBackTheSameWindow)
{
    help_.showContents();
    QWidget* first = helpWindow();
    ASSERT_NE(first, nullptr);
    help_.showSearch();
    // Closing must only hide the window: the pointer is used again below and has to stay valid.
    first->close();
    EXPECT_FALSE(first->isVisible());
    help_.showContents();
    EXPECT_EQ(helpWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(mainWindow_.findChildren<QWidget*>("helpWindow").size(), 1);
    int helpWindows = 0;
    // Searches the application's top-level windows too, which would reveal a second help window
    // that is not a child of the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        helpWindows += w->objectName() == "helpWindow" ? 1 : 0;
    EXPECT_EQ(helpWindows, 1);
}

TEST(QtHelpService, AWindowWithoutParentGoesWithTheService)
{
    test::TempFolder folder;
    const QString path = folder.write("dexil.hlp", helpText());
    // A QPointer turns null when its widget is deleted, which lets the test see the deletion after
    // the service has gone.
    QPointer<QWidget> window;
    {
        QtHelpService help(
            nullptr, [&] { return path; }, QStringLiteral("Help"));
        help.showContents();
        // Without a main window there is no parent to search from, so the window is found among
        // the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "helpWindow")
                window = w;
        }
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window->parentWidget(), nullptr);
    }
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace dexil
