/*
 * Runs the web page import from its menu entry, with the file dialog answered from a queue, and
 * checks the result message, the window and the stored rows. A page is written to the temporary
 * folder and queued before the entry is triggered; the outcome is then read from the message
 * window, which does not exist until there is something to tell.
 */
#include "dialogs/message_window.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QMenu>

using namespace dexil;

namespace {

// File > Import web page..., driven through its menu entry with the fake Open dialog.
class WebImportWindowTest : public test::MainWindowTest {
protected:
    QAction* entry() const { return window->findChild<QAction*>("mnuImportWeb"); }
    // Null as long as no message has been shown, which the tests use as proof of silence.
    frmMsg* messageWindow() const { return window->findChild<frmMsg*>("frmMsg"); }
};

TEST_F(WebImportWindowTest, TheMenuEntryAsksForAPageAndCancellingChangesNothing)
{
    startWith({"alpha", "beta"});
    // Gives the name that File > Open remembers a known value, so that a change by the import
    // would show below.
    window->openDialog().fileName = folder.file("terms.mdb");
    ASSERT_NE(entry(), nullptr);
    EXPECT_TRUE(entry()->isVisible());
    EXPECT_TRUE(entry()->isEnabled());
    EXPECT_TRUE(window->findChild<QMenu*>("mnuFile")->actions().contains(entry()));
    files.queueCancel();
    entry()->trigger();
    // Must hold before the first call is indexed.
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0],
              (test::FakeFileDialog::Call{"Import Web Page",
                                          "Web pages (*.htm;*.html)|*.htm;*.html|All|*.*", ""}));
    // The name File > Open remembers is not this import's.
    EXPECT_EQ(window->openDialog().fileName, folder.file("terms.mdb"));
    EXPECT_EQ(messageWindow(), nullptr);
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
}

TEST_F(WebImportWindowTest, ImportsThePageAndShowsTheResultAndTheFirstRecord)
{
    startWith({"alpha"});
    click("cmdLast");
    // The link with the paragraph sign and the script must both be left out of the record, and the
    // two paragraphs are joined by <br>.
    files.queueResult(folder.write(
        "page.html", "<html><body><dl><dt id=\"term-Apple\">Apple<a class=\"headerlink\" "
                     "href=\"#term-Apple\">\xC2\xB6</a></dt><dd><p>Red.</p><script>x()</script>"
                     "<p>Round.</p></dd><dt>alpha</dt><dd>again</dd></dl></body></html>"));
    entry()->trigger();
    ASSERT_NE(messageWindow(), nullptr);
    EXPECT_TRUE(messageWindow()->isVisible());
    EXPECT_EQ(messageWindow()->message(),
              "Imported 2 records.\n"
              "They are marked to be published.\n"
              "Already in the glossary, 1 more records were stored with these terms:\n\"alpha\"");
    // The alpha on the page is stored as a second record, not merged or skipped: one old record
    // and two imported make three.
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(shownTerm(), "alpha");
    // Row 1 is the old alpha, so row 2 is Apple, the first entry of the page.
    EXPECT_EQ(db("SELECT ShortDesc || '=' || Note830 || ' ' || NewFlag || ' ' || EntryDate || ' ' "
                 "|| PubFlag FROM TPNote WHERE rowid = 2"),
              "Apple=Red.<br>Round. 1 2026-12-22 10:30:00 0");
}

TEST_F(WebImportWindowTest, APageWithNoListSaysSoAndStoresNothing)
{
    startWith({"alpha"});
    files.queueResult(folder.write("plain.html", "<p>No list here.</p>"));
    entry()->trigger();
    ASSERT_NE(messageWindow(), nullptr);
    // The message gives the file name without its folder.
    EXPECT_EQ(messageWindow()->message(),
              "The page \"plain.html\" has no definition list (<dl>); nothing was imported.");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "1");
    EXPECT_EQ(text("lblreccount"), "1 records");
}

} // namespace
