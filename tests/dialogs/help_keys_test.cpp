// The keys the help file names, checked against the program's own windows:
// every key the help mentions must be claimed below with what the help says
// it does, and every claim is tried on the real widgets.
#include "dialog_fixture.h"
#include "dialogs/create_dialog.h"
#include "dialogs/find_window.h"
#include "dialogs/message_window.h"
#include "dialogs/prefs_dialog.h"
#include "platform/help_file.h"
#include "platform/widgets/qt_help_service.h"
#include "print/reports_window.h"
#include "publish/publish_dialog.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace dexil;
using namespace dexil::test;

namespace {

// DEXIL_HELP_FILE must be defined as a string literal by the build, as QStringLiteral takes
// nothing else.
QString helpFile()
{
    return QStringLiteral(DEXIL_HELP_FILE);
}

// One statement of the help: a table row, a list item, a term or its
// description, or a paragraph, as plain text, with the topic it stands in.
struct Statement {
    // The id of the nearest h2 heading before the statement; empty for text that stands before the
    // first heading.
    QString topic;
    QString text;
};

// Works on the raw HTML with patterns in three steps: drop the comments, note where each heading
// with an id starts, then give every matched element the last heading before it. Text outside the
// matched elements, such as a pre block, yields no statement.
std::vector<Statement> statementsOf(const QString& html)
{
    // The dot has to match line ends as well, or a comment over several lines would stay in and
    // its keys would count as named by the help.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression heading(
        QStringLiteral("<h2\\b[^>]*\\bid\\s*=\\s*[\"']?([^\"'\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // \1 makes the closing tag the same as the opening one, and \b keeps "<p" from matching
    // "<pre". A table row is one statement with all its cells, so a key and its description stay
    // together; a paragraph inside a list item belongs to the item, because matching goes on after
    // the whole item.
    static const QRegularExpression element(
        QStringLiteral("<(tr|li|dt|dd|p)\\b[^>]*>(.*?)</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString text = html;
    // A space instead of nothing, so that words on both sides of a comment do not run together.
    // Headings and elements are then both searched in this text, which makes their positions
    // comparable.
    text.replace(comment, QStringLiteral(" "));

    std::vector<std::pair<qsizetype, QString>> topics;
    for (auto it = heading.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        topics.emplace_back(match.capturedStart(), match.captured(1));
    }
    std::vector<Statement> statements;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QString topic;
        // Headings are in ascending order, so the last assignment wins. With headings at 10 and
        // 200, an element at 150 gets the first and one at 250 the second.
        for (const auto& [start, id] : topics) {
            if (start < match.capturedStart())
                topic = id;
        }
        statements.push_back({topic, plainTextOf(match.captured(2))});
    }
    return statements;
}

// The keys a statement names, as written: "Alt+O", "Enter", "Shift+click".
QStringList keysIn(const QString& statement)
{
    // Keys with modifiers come first, so "Ctrl+Enter" is taken whole and its Enter is not counted
    // again. The closing \b rejects words that merely begin like a key: "Alt+Right" does not give
    // "Alt+R". A kind of key not listed here is not found, so a new kind in the help needs a
    // change here and perhaps in keyPress().
    static const QRegularExpression key(
        QStringLiteral("(?:(?:Alt|Ctrl|Shift)\\+)+(?:Enter|Esc|Tab|Space|click|[A-Za-z0-9])\\b|"
                       "\\b(?:Enter|Esc|Tab|Space)\\b|\\barrow keys\\b"));
    QStringList keys;
    for (auto it = key.globalMatch(statement); it.hasNext();)
        keys << it.next().captured(0);
    return keys;
}

// A key as the help writes it, pressed: "Alt+R", "Shift+Tab", "Enter".
struct KeyPress {
    // Stays unknown for what cannot be pressed as one key, such as "Shift+click" or "arrow keys";
    // the claim test refuses to press it.
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

// Splits at the plus signs: the last part is the key, the parts before it are modifiers.
// "Shift+Tab" becomes Key_Tab with ShiftModifier, and "Enter" has no parts before it and so no
// modifier.
KeyPress keyPress(const QString& written)
{
    KeyPress press;
    const QStringList parts = written.split(u'+');
    for (const QString& modifier : parts.mid(0, parts.size() - 1)) {
        if (modifier == u"Alt")
            press.modifiers |= Qt::AltModifier;
        else if (modifier == u"Ctrl")
            press.modifiers |= Qt::ControlModifier;
        else if (modifier == u"Shift")
            press.modifiers |= Qt::ShiftModifier;
    }
    const QString name = parts.last();
    // Key_Return is the key of the main keyboard; Qt's Key_Enter is the one on the keypad.
    if (name == u"Enter")
        press.key = Qt::Key_Return;
    else if (name == u"Esc")
        press.key = Qt::Key_Escape;
    else if (name == u"Tab")
        press.key = Qt::Key_Tab;
    else if (name == u"Space")
        press.key = Qt::Key_Space;
    else if (name.size() == 1)
        press.key = Qt::Key(name.at(0).toUpper().unicode());
    return press;
}

// The values index the names in placeName(), so a new place needs an entry there at the same
// position and a case in openPlace().
enum class Place { Main, Prefs, Publish, Create, Reports, Help, Find, Messages };

// Declared ahead because the claims table names checks that take a KeysTest, while the class
// itself is defined after the table.
class KeysTest;
using Check = std::function<void(KeysTest&, QWidget& place)>;

// What the help says a key does. `outcomes` is what one press does, as seen
// in the window: "click:NAME" (a button or box was pressed), "menu:NAME" (a
// menu opened), "closed" (the window closed), "focus:NAME" (the focus moved
// there and nothing was pressed). Two outcomes are a key that does each in
// turn, one per press. A key that needs more than a press has a `check`.
struct Claim {
    // Must equal the id of the topic's heading, while the phrase need only occur somewhere in the
    // statement.
    const char* topic;
    const char* phrase; // words of the help's statement, beside the key
    const char* key;    // the key as the help names it
    Place place;
    const char* from; // the control with the focus before the key; null: the first one
    // Their number is also the number of presses. Left empty when there is a check, since the test
    // then never looks at them.
    std::vector<const char*> outcomes;
    Check check = nullptr;
};

// The table below needs the addresses of these functions; their bodies use members of KeysTest and
// so follow the class.
void newLinesInTheTextBoxes(KeysTest& test, QWidget& place);
void shiftClickSelectsARun(KeysTest& test, QWidget& place);
void ctrlClickSelectsOneMore(KeysTest& test, QWidget& place);
void enterShowsTheKeywordsTopic(KeysTest& test, QWidget& place);
void arrowKeysMoveInTheKeywords(KeysTest& test, QWidget& place);
void fileMenuLetterChoosesAnEntry(KeysTest& test, QWidget& place);
void fileMenuMAsksToMarkRecordsToPublish(KeysTest& test, QWidget& place);
void ctrlOAsksForAGlossary(KeysTest& test, QWidget& place);
void ctrlPPrintsTheRecord(KeysTest& test, QWidget& place);
void ctrlQAsksBeforeItExits(KeysTest& test, QWidget& place);
void enterShowsTheFoundRecord(KeysTest& test, QWidget& place);
void arrowKeysMoveInTheFoundList(KeysTest& test, QWidget& place);

using P = Place;

// Each row becomes a test, known by its position, so a row put in the middle renumbers the tests
// after it. The starting control matters: Alt+R is tried from txtCat because openPlace() already
// puts the focus in txtSDesc, where a dead key would give "focus:txtSDesc" too. One statement can
// need several rows, for instance Enter from a text box, which presses Save, and Enter from a
// button, which presses that button.
const Claim claims[] = {
    // The main window.
    {"main-window", "Short Term", "Alt+R", P::Main, "txtCat", {"focus:txtSDesc"}},
    {"main-window", "Category", "Alt+C", P::Main, nullptr, {"focus:txtCat"}},
    {"main-window", "Sub-category", "Alt+E", P::Main, nullptr, {"focus:txtSubCat"}},
    {"main-window", "leaves the record out", "Alt+U", P::Main, nullptr, {"click:chkPubFlag"}},
    {"main-window", "marks the record as new", "Alt+W", P::Main, nullptr, {"click:chkNew"}},
    {"main-window", "explanation of the term", "Alt+T", P::Main, nullptr, {"focus:txtNote"}},
    {"main-window",
     "date the record was entered",
     "Alt+Y",
     P::Main,
     nullptr,
     {"focus:txtEntryDate"}},
    {"main-window", "no longer published", "Alt+I", P::Main, nullptr, {"focus:txtExpDate"}},
    {"main-window",
     "in turn with the O button",
     "Alt+O",
     P::Main,
     nullptr,
     {"focus:txtLog", "focus:cmdNext"}},
    {"main-window",
     "Because Enter saves the record",
     "Enter",
     P::Main,
     "txtNote",
     {"click:cmdUpdate"}},
    {"main-window",
     "Because Enter saves the record",
     "Ctrl+Enter",
     P::Main,
     nullptr,
     {},
     newLinesInTheTextBoxes},
    {"main-window",
     "presses that button instead of Save",
     "Enter",
     P::Main,
     "cmdFirst",
     {"click:cmdFirst"}},
    {"main-window", "Starts a new record", "Alt+N", P::Main, nullptr, {"click:cmdNew"}},
    {"main-window",
     "Stores what the window shows",
     "Enter",
     P::Main,
     "txtCat",
     {"click:cmdUpdate"}},
    {"main-window",
     "Enter presses Save unless another button has the focus",
     "Enter",
     P::Main,
     "cmdNew",
     {"click:cmdNew"}},
    {"main-window", "Stores what the window shows", "Alt+S", P::Main, nullptr, {"click:cmdUpdate"}},
    {"main-window", "dropping your changes", "Esc", P::Main, "txtNote", {"click:cmdCancel"}},
    {"main-window", "dropping your changes", "Alt+A", P::Main, nullptr, {"click:cmdCancel"}},
    {"main-window", "Deletes the record", "Alt+D", P::Main, nullptr, {"click:cmdDelete"}},
    {"main-window", "Prints the record", "Alt+P", P::Main, nullptr, {"click:cmdPrint"}},
    {"main-window",
     "either moves the focus to the Help button or opens the Help menu, in turn",
     "Alt+H",
     P::Main,
     nullptr,
     {"focus:cmdHelp", "menu:mnuHelp"}},
    {"main-window",
     "With the focus on the button, press Enter to show the help",
     "Enter",
     P::Main,
     "cmdHelp",
     {"click:cmdHelp"}},
    {"main-window", "Leaves Dexil", "Alt+X", P::Main, nullptr, {"click:cmdExit"}},

    // Moving between records.
    {"moving", "the first record", "Alt+1", P::Main, nullptr, {"click:cmdFirst"}},
    {"moving", "the previous record", "Alt+B", P::Main, nullptr, {"click:cmdPrevious"}},
    {"moving", "press Enter or Space to move on", "Enter", P::Main, "cmdNext", {"click:cmdNext"}},
    {"moving", "press Enter or Space to move on", "Space", P::Main, "cmdNext", {"click:cmdNext"}},
    {"moving",
     "Alt+O does not move by itself",
     "Alt+O",
     P::Main,
     nullptr,
     {"focus:txtLog", "focus:cmdNext"}},
    {"moving", "the last record", "Alt+L", P::Main, nullptr, {"click:cmdLast"}},
    {"moving", "press Save (Enter) first", "Enter", P::Main, "txtSubCat", {"click:cmdUpdate"}},

    // Adding, changing and deleting.
    {"editing", "To add a record", "Enter", P::Main, "txtSDesc", {"click:cmdUpdate"}},
    {"editing", "To change a record", "Enter", P::Main, "txtNote", {"click:cmdUpdate"}},
    {"editing", "To change a record", "Esc", P::Main, "txtCat", {"click:cmdCancel"}},

    // Finding a record.
    {"find", "opens the find window", "Ctrl+F", P::Main, nullptr, {"focus:txtFind"}},
    {"find", "Also in definitions and notes", "Alt+D", P::Find, "txtFind", {"click:chkTexts"}},
    {"find",
     "Press Enter to show the highlighted record",
     "Enter",
     P::Find,
     "txtFind",
     {},
     enterShowsTheFoundRecord},
    {"find",
     "another you moved to with the arrow keys",
     "arrow keys",
     P::Find,
     "txtFind",
     {},
     arrowKeysMoveInTheFoundList},
    {"find", "Esc closes the find window", "Esc", P::Find, "txtFind", {"closed"}},
    {"find",
     "shows the very record of the row",
     "Enter",
     P::Find,
     "txtFind",
     {},
     enterShowsTheFoundRecord},
    {"messages",
     "OK, Enter or Esc closes the window",
     "Enter",
     P::Messages,
     "cmdOK",
     {"click:cmdOK"}},
    {"messages",
     "OK, Enter or Esc closes the window",
     "Esc",
     P::Messages,
     "cmdOK",
     {"click:cmdOK"}},

    // The other windows.
    {"new-glossary", "Press OK (Enter)", "Enter", P::Create, "txtNewName", {"click:cmdOK"}},
    {"new-glossary", "Cancel (Esc) creates nothing", "Esc", P::Create, "txtNewName", {"closed"}},
    {"publishing",
     "Default publish filename",
     "Alt+D",
     P::Publish,
     "txtTitle",
     {"focus:txtPubFilename"}},
    {"publishing", "Page title", "Alt+E", P::Publish, "txtPubFilename", {"focus:txtTitle"}},
    {"publishing", "Background Color", "Alt+G", P::Publish, nullptr, {"focus:cbxBGColor"}},
    {"publishing", "Text Color", "Alt+X", P::Publish, nullptr, {"focus:cbxTextColor"}},
    {"publishing", "Modern page", "Alt+M", P::Publish, nullptr, {"click:chkModernPage"}},
    {"publishing", "Press OK (Enter)", "Enter", P::Publish, "txtTitle", {"click:cmdOK"}},
    {"publishing",
     "Cancel (Esc) writes nothing",
     "Esc",
     P::Publish,
     "txtTitle",
     {"click:cmdCancel"}},
    {"printing", "Shift+click", "Shift+click", P::Reports, nullptr, {}, shiftClickSelectsARun},
    {"printing", "Ctrl+click", "Ctrl+click", P::Reports, nullptr, {}, ctrlClickSelectsOneMore},
    {"printing", "press Print (Enter)", "Enter", P::Reports, "lstKeys", {"click:cmdPrint"}},
    {"printing", "Print All (Alt+A)", "Alt+A", P::Reports, "lstKeys", {"click:cmdAll"}},
    {"printing", "Exit (Esc)", "Esc", P::Reports, "lstKeys", {"click:cmdExit"}},
    {"preferences", "Print small print?", "Alt+M", P::Prefs, nullptr, {"click:chkSmall"}},
    {"preferences", "Print to file?", "Alt+F", P::Prefs, nullptr, {"click:chkPrintToFile"}},
    {"preferences", "Default Expire Days", "Alt+Y", P::Prefs, nullptr, {"focus:txtDefExpDays"}},
    {"preferences", "Bold terms?", "Alt+B", P::Prefs, nullptr, {"click:chkBoldTerms"}},
    {"preferences", "Publish as ... list", "Alt+E", P::Prefs, nullptr, {"click:optDefinition"}},
    {"preferences", "Background", "Alt+G", P::Prefs, nullptr, {"focus:cbxBGColor"}},
    {"preferences", "Text Color", "Alt+X", P::Prefs, nullptr, {"focus:cbxTextColor"}},
    {"preferences", "Save (Enter)", "Enter", P::Prefs, "txtDefExpDays", {"click:cmdSave"}},
    {"preferences", "Cancel (Esc)", "Esc", P::Prefs, "txtDefExpDays", {"closed"}},
    {"help-menu", "go to its topic", "Enter", P::Help, nullptr, {}, enterShowsTheKeywordsTopic},
    {"help-menu",
     "the arrow keys move through the list",
     "arrow keys",
     P::Help,
     nullptr,
     {},
     arrowKeysMoveInTheKeywords},

    // The keyboard summary.
    {"keys",
     "when a button has the focus, that button",
     "Enter",
     P::Main,
     "txtSDesc",
     {"click:cmdUpdate"}},
    {"keys",
     "when a button has the focus, that button",
     "Enter",
     P::Main,
     "cmdDelete",
     {"click:cmdDelete"}},
    {"keys",
     "Cancel: show the stored record again",
     "Esc",
     P::Main,
     "txtSubCat",
     {"click:cmdCancel"}},
    {"keys",
     "A new line in Definition or Other notes",
     "Ctrl+Enter",
     P::Main,
     nullptr,
     {},
     newLinesInTheTextBoxes},
    {"keys", "open another glossary", "Ctrl+O", P::Main, nullptr, {}, ctrlOAsksForAGlossary},
    {"keys", "Print the record shown", "Ctrl+P", P::Main, nullptr, {}, ctrlPPrintsTheRecord},
    {"keys", "Exit, after asking", "Ctrl+Q", P::Main, nullptr, {}, ctrlQAsksBeforeItExits},
    {"keys", "The next or previous box or button", "Tab", P::Main, "txtSDesc", {"focus:txtCat"}},
    {"keys",
     "The next or previous box or button",
     "Shift+Tab",
     P::Main,
     "txtCat",
     {"focus:txtSDesc"}},
    {"keys", "Short Term, Category, Sub-category", "Alt+R", P::Main, "txtCat", {"focus:txtSDesc"}},
    {"keys", "Short Term, Category, Sub-category", "Alt+C", P::Main, nullptr, {"focus:txtCat"}},
    {"keys", "Short Term, Category, Sub-category", "Alt+E", P::Main, nullptr, {"focus:txtSubCat"}},
    {"keys", "Definition", "Alt+T", P::Main, nullptr, {"focus:txtNote"}},
    {"keys",
     "Other notes and the O button (next record), in turn",
     "Alt+O",
     P::Main,
     nullptr,
     {"focus:txtLog", "focus:cmdNext"}},
    {"keys", "Enter on the O button moves on", "Enter", P::Main, "cmdNext", {"click:cmdNext"}},
    {"keys", "Entry Date, Expires on", "Alt+Y", P::Main, nullptr, {"focus:txtEntryDate"}},
    {"keys", "Entry Date, Expires on", "Alt+I", P::Main, nullptr, {"focus:txtExpDate"}},
    {"keys", "Tick or clear Don't publish, New?", "Alt+U", P::Main, nullptr, {"click:chkPubFlag"}},
    {"keys", "Tick or clear Don't publish, New?", "Alt+W", P::Main, nullptr, {"click:chkNew"}},
    {"keys", "First, previous, last record", "Alt+1", P::Main, nullptr, {"click:cmdFirst"}},
    {"keys", "First, previous, last record", "Alt+B", P::Main, nullptr, {"click:cmdPrevious"}},
    {"keys", "First, previous, last record", "Alt+L", P::Main, nullptr, {"click:cmdLast"}},
    {"keys", "New, Delete, Print, Exit", "Alt+N", P::Main, nullptr, {"click:cmdNew"}},
    {"keys", "New, Delete, Print, Exit", "Alt+D", P::Main, nullptr, {"click:cmdDelete"}},
    {"keys", "New, Delete, Print, Exit", "Alt+P", P::Main, nullptr, {"click:cmdPrint"}},
    {"keys", "New, Delete, Print, Exit", "Alt+X", P::Main, nullptr, {"click:cmdExit"}},
    {"keys", "The find window", "Ctrl+F", P::Main, nullptr, {"focus:txtFind"}},
    {"keys", "The File menu", "Alt+F", P::Main, nullptr, {"menu:mnuFile"}},
    {"keys",
     "for example Alt+F, then R, for Reports",
     "Alt+F",
     P::Main,
     nullptr,
     {},
     fileMenuLetterChoosesAnEntry},
    {"mark-publish",
     "(Alt+F, then M)",
     "Alt+F",
     P::Main,
     nullptr,
     {},
     fileMenuMAsksToMarkRecordsToPublish},
    {"keys",
     "The Help button and the Help menu, in turn",
     "Alt+H",
     P::Main,
     nullptr,
     {"focus:cmdHelp", "menu:mnuHelp"}},
    {"keys", "the window's default button", "Enter", P::Prefs, "chkSmall", {"click:cmdSave"}},
    {"keys", "the window's default button", "Enter", P::Prefs, "cbxTextColor", {"click:cmdSave"}},
    {"keys", "the window's default button", "Enter", P::Prefs, "cmdOK", {"click:cmdOK"}},
    {"keys", "the window's default button", "Enter", P::Publish, "txtPubFilename", {"click:cmdOK"}},
    {"keys", "the window's default button", "Enter", P::Publish, "cmdCancel", {"click:cmdCancel"}},
    {"keys", "the window's default button", "Enter", P::Create, "txtNewName", {"click:cmdOK"}},
    {"keys", "the window's default button", "Enter", P::Create, "cmdCancel", {"click:cmdCancel"}},
    {"keys", "the window's default button", "Enter", P::Reports, "lstKeys", {"click:cmdPrint"}},
    {"keys", "the window's default button", "Enter", P::Reports, "cmdAll", {"click:cmdAll"}},
    {"keys", "the window's default button", "Enter", P::Reports, "cmdExit", {"click:cmdExit"}},
    {"keys", "as its Cancel or Exit button does", "Esc", P::Prefs, "chkSmall", {"closed"}},
    {"keys",
     "as its Cancel or Exit button does",
     "Esc",
     P::Publish,
     "txtTitle",
     {"click:cmdCancel"}},
    {"keys", "as its Cancel or Exit button does", "Esc", P::Create, "txtNewName", {"closed"}},
    {"keys", "as its Cancel or Exit button does", "Esc", P::Reports, "lstKeys", {"click:cmdExit"}},
};

bool claimCovers(const Claim& claim, const Statement& statement, const QString& key)
{
    // The phrase is matched with its case, and the key as a whole: a claim for "Enter" does not
    // cover "Ctrl+Enter" in the same sentence.
    return statement.topic == QLatin1String(claim.topic) &&
           statement.text.contains(QLatin1String(claim.phrase)) && key == QLatin1String(claim.key);
}

std::vector<Statement> helpStatements()
{
    const HelpFileResult read = readHelpFile(helpFile());
    // The streamed text is evaluated only when the expectation fails, so read.failure is not
    // touched after a good reading.
    EXPECT_TRUE(read.ok()) << read.failure->text().toStdString();
    return statementsOf(read.document.html);
}

// Goes from the help to the table, so a key added to the help without a claim fails here.
// HelpKeysTest goes the other way and fails for a claim whose sentence has left the help.
TEST(HelpKeys, EveryKeyTheHelpNamesIsClaimedWithWhatItDoes)
{
    const std::vector<Statement> statements = helpStatements();
    // Counted because the loops would pass without checking anything if no statement or key were
    // found.
    int mentions = 0;
    for (const Statement& statement : statements) {
        for (const QString& key : keysIn(statement.text)) {
            ++mentions;
            const bool claimed =
                std::any_of(std::begin(claims), std::end(claims),
                            [&](const Claim& claim) { return claimCovers(claim, statement, key); });
            // EXPECT rather than ASSERT, so one run lists all the unclaimed keys.
            EXPECT_TRUE(claimed) << "unchecked: " << key.toStdString() << " in #"
                                 << statement.topic.toStdString() << ": "
                                 << statement.text.toStdString();
        }
    }
    EXPECT_GT(mentions, 0) << "the help names keys";
}

TEST(HelpKeys, TheStatementsAndKeysOfTheHelpAreFound)
{
    // Holds traps beside the real keys: a heading and a key inside a comment, a key in an
    // attribute, the words "Entry" and "table", and a key in a pre block. None of them may turn up
    // in the result.
    const std::vector<Statement> statements = statementsOf(
        "<!-- <h2 id=\"x\"><p>Alt+Q in a comment</p> -->"
        "<h2 id=\"one\" data-keywords=\"Ctrl+K\">One</h2><p>Press <b>Alt+R</b> or Enter,\n"
        "not Entry or a table.</p><table><tr><td>Shift+Tab, Ctrl+Enter</td></tr></table>"
        "<pre>Alt+P</pre><h2 id=\"two\">Two</h2><ul><li>Shift+click; the arrow keys; "
        "Esc</li></ul><dl><dt>Space</dt><dd>Tab</dd></dl>");
    std::vector<std::pair<std::string, std::string>> found;
    for (const Statement& statement : statements) {
        for (const QString& key : keysIn(statement.text))
            found.emplace_back(statement.topic.toStdString(), key.toStdString());
    }
    // Keys come out in the order of the text, each with its topic. "Alt+Q", "Ctrl+K" and "Alt+P"
    // are absent, and the heading in the comment has not become a topic.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                         {"one", "Alt+R"},
                         {"one", "Enter"},
                         {"one", "Shift+Tab"},
                         {"one", "Ctrl+Enter"},
                         {"two", "Shift+click"},
                         {"two", "arrow keys"},
                         {"two", "Esc"},
                         {"two", "Space"},
                         {"two", "Tab"},
                     }));
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Alt+O", Qt::Key_O},    {"Alt+1", Qt::Key_1},       {"Enter", Qt::Key_Return},
        {"Esc", Qt::Key_Escape}, {"Shift+Tab", Qt::Key_Tab}, {"Ctrl+Enter", Qt::Key_Return},
    };
    for (const auto& [written, key] : keys)
        EXPECT_EQ(keyPress(written).key, key) << written;
    EXPECT_EQ(keyPress("Alt+O").modifiers, Qt::AltModifier);
    // Shift+Tab is kept as Key_Tab with Shift; QWidget treats that as a step back in the focus
    // order, just like Key_Backtab.
    EXPECT_EQ(keyPress("Shift+Tab").modifiers, Qt::ShiftModifier);
    EXPECT_EQ(keyPress("Ctrl+Enter").modifiers, Qt::ControlModifier);
    EXPECT_EQ(keyPress("Enter").modifiers, Qt::NoModifier);
}

// A main window over fakes, from which the window a key is tried in is opened.
class KeysTest : public DialogTest {
public:
    // These accessors let the free check functions, which get only a KeysTest reference, reach
    // what the fixture holds.
    FakeFileDialog& openDialogs() { return files; }
    FakeMessageService& shownMessages() { return messages; }
    FakePrinter& usedPrinter() { return printer; }
    bool programEnded() const { return ended; }

    // Opens the window the claim is about and returns it.
    QWidget* openPlace(Place place)
    {
        // Most places are opened from the menu as a user would open them, and null comes back if
        // that fails. The places that read data or become active later are waited for, so that the
        // first key is not sent too early.
        switch (place) {
        case Place::Main:
            // The main window is already open, so a fixed starting point is set instead: claims
            // without a starting control begin in txtSDesc.
            find<QLineEdit>("txtSDesc")->setFocus(Qt::OtherFocusReason);
            return window.get();
        case Place::Prefs:
            return openFromMenu<frmPrefs>("mnuPrefs");
        case Place::Publish:
            return openFromMenu<frmPublish>("mnuPublish");
        case Place::Create:
            return openFromMenu<frmCreate>("mnuCreate");
        case Place::Reports:
            return openFromMenu<frmTPReports>("mnuReports");
        case Place::Find: {
            auto* finder = openFromMenu<frmFind>("mnuFind");
            if (finder) {
                // Without this wait a key could arrive while the list is still empty, and Enter
                // would have no record to show.
                EXPECT_TRUE(waitForFind(*finder));
            }
            return finder;
        }
        case Place::Messages: {
            // As an import leaves it, started from the main window: its
            // result shown, OK enabled.
            EXPECT_TRUE(
                QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
            frmMsg& shown = window->messageWindow();
            shown.setOKEnabled(false);
            shown.setMessage(QStringLiteral("Please wait..."));
            shown.show();
            shown.setMessage(QStringLiteral("Imported 3 records."));
            shown.setOKEnabled(true);
            EXPECT_TRUE(
                QTest::qWaitFor([&shown] { return QApplication::activeWindow() == &shown; }));
            return &shown;
        }
        case Place::Help: {
            // Kept in a member because the service has to outlive this function: the test presses
            // keys in its window afterwards.
            helpWindow = std::make_unique<QtHelpService>(
                window.get(), [] { return helpFile(); }, QStringLiteral("Dexil Help"));
            helpWindow->showSearch();
            auto* shown = window->findChild<QWidget*>(QStringLiteral("helpWindow"));
            EXPECT_NE(shown, nullptr);
            if (shown) {
                EXPECT_TRUE(
                    QTest::qWaitFor([shown] { return QApplication::activeWindow() == shown; }));
            }
            return shown;
        }
        }
        // Reached only by a value outside the enumeration; each case above returns.
        return nullptr;
    }

    // Counts the presses of every button and box of the program's windows.
    void watchPresses()
    {
        // Connects only the buttons that exist now, in the main window and the windows below it.
        // So it must run after openPlace(), and buttons created by a later key are not counted.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            QObject::connect(button, &QAbstractButton::clicked, &watching, [this, button] {
                pressed.push_back("click:" + button->objectName().toStdString());
            });
        }
    }

    // What the last key did, as a claim's outcome names it.
    std::string outcome(const QPointer<QWidget>& place) const
    {
        // The order of these questions matters. A press is asked for first, because a button may
        // also close its window or move the focus: OK that closes a dialog is "click:cmdOK", not
        // "closed".
        if (!pressed.empty()) {
            // Several presses are joined by spaces. "click:cmdOK click:cmdOK" equals no claimed
            // outcome, so a key that presses twice fails.
            std::string all;
            for (const std::string& one : pressed)
                all += (all.empty() ? "" : " ") + one;
            return all;
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            return "menu:" + popup->objectName().toStdString();
        // The pointer is null if the window deleted itself on closing; a window that is merely
        // hidden counts as closed too.
        if (!place || !place->isVisible())
            return "closed";
        QWidget* focus = QApplication::focusWidget();
        return "focus:" + (focus ? focus->objectName().toStdString() : std::string("none"));
    }

    // Presses the key and waits for what it does; a button's access key
    // presses it only after its short pressed-down look.
    std::string press(const KeyPress& key, const QPointer<QWidget>& place,
                      const std::vector<std::string>& expected)
    {
        // Forgets earlier presses, so the outcome tells about this key alone.
        pressed.clear();
        // The key goes to the focused widget, as it would from a keyboard, and to the window
        // itself only if nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : place.data();
        QTest::keyClick(target, key.key, key.modifiers);
        (void)QTest::qWaitFor(
            [&] {
                return std::find(expected.begin(), expected.end(), outcome(place)) !=
                       expected.end();
            },
            1000);
        // The wait above can end at once when an expected outcome already holds, as at the second
        // Alt+O with the focus still in txtLog. This pause lets the key's real effect arrive, or a
        // press too many, before the outcome is read again.
        QTest::qWait(150);
        return outcome(place);
    }

    // The find window's list, once its latest search has ended.
    static QAbstractItemModel* waitForFind(QWidget& place)
    {
        // The cast is unchecked, so place must be the find window.
        auto& finder = static_cast<frmFind&>(place);
        // Gives null if the search does not end within qWaitFor's default time; callers have to
        // test for that.
        if (!QTest::qWaitFor([&finder] { return finder.searchDone(); }))
            return nullptr;
        return place.findChild<QAbstractItemView*>(QStringLiteral("lstFound"))->model();
    }
    QString mainWindowTerm() const { return shownTerm(); }

    std::unique_ptr<QtHelpService> helpWindow;
    std::vector<std::string> pressed;
    // The context object of the connections made in watchPresses(). Being declared after pressed,
    // it is destroyed first, so no connection outlives the vector its lambda writes to.
    QObject watching;
};

class HelpKeysTest : public KeysTest, public ::testing::WithParamInterface<std::size_t> {
public:
    // The parameter is a position in claims rather than a claim; claimName() uses the same number.
    const Claim& claim() const { return claims[GetParam()]; }
};

TEST_P(HelpKeysTest, TheKeyDoesWhatTheHelpSays)
{
    const Claim& c = claim();
    const std::vector<Statement> statements = helpStatements();
    // The key has to be found in the statement by keysIn() as well. claimCovers() is given the
    // claim's own key here, so it decides only on topic and phrase.
    const bool said = std::any_of(statements.begin(), statements.end(), [&](const Statement& s) {
        return keysIn(s.text).contains(QLatin1String(c.key)) && claimCovers(c, s, c.key);
    });
    ASSERT_TRUE(said) << "the help no longer says \"" << c.phrase << "\" of " << c.key << " in #"
                      << c.topic;

    // Three records give the checks known numbers: three rows in the reports list, and two terms
    // with an e in the find window.
    startWith({"abacus", "bezel", "cedar"});
    // A QPointer, because the key under test may close and delete the window before outcome()
    // looks at it.
    const QPointer<QWidget> place = openPlace(c.place);
    ASSERT_TRUE(place);
    if (c.from) {
        auto* from = place->findChild<QWidget*>(QString::fromLatin1(c.from));
        ASSERT_NE(from, nullptr) << c.from;
        from->setFocus(Qt::TabFocusReason);
        // setFocus() has no immediate effect on a hidden or disabled control, or in an inactive
        // window. Without this check the key would be tried from the wrong place.
        ASSERT_EQ(QApplication::focusWidget(), from) << c.from;
    }
    // Comes after the window is open, so its buttons exist and the presses that opened it are not
    // recorded.
    watchPresses();

    // A check does its own pressing and judging, so the outcomes are not used after it.
    if (c.check) {
        c.check(*this, *place);
        return;
    }
    const KeyPress key = keyPress(QLatin1String(c.key));
    ASSERT_NE(key.key, Qt::Key_unknown) << c.key << " is not a key to press";
    const std::vector<std::string> expected(c.outcomes.begin(), c.outcomes.end());
    std::vector<std::string> seen;
    // One press for each outcome: Alt+O, with two, is pressed twice, and each press may end in
    // either of them.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        seen.push_back(press(key, place, expected));
        // An open menu would take the next key, so it is closed before the key is pressed again.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // A key shared by two controls goes to each in turn, in either order.
    std::vector<std::string> sortedSeen = seen;
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedSeen.begin(), sortedSeen.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    // Sorting forgives the order but not a repeat: txtLog twice does not equal txtLog and cmdNext,
    // so a key that never reaches the second control fails.
    EXPECT_EQ(sortedSeen, sortedExpected) << "in turn: " << ::testing::PrintToString(seen);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The position at the end makes them so, since many rows share topic and key: the first row is
// "main_window_Alt_R_0".
std::string claimName(const ::testing::TestParamInfo<std::size_t>& info)
{
    const Claim& c = claims[info.param];
    std::string name = std::string(c.topic) + "_" + c.key + "_" + std::to_string(info.param);
    for (char& ch : name) {
        // isalnum() is undefined for negative values, which a plain char may have, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

// Range() leaves out its end, so the positions run from 0 to the last row of the table.
INSTANTIATE_TEST_SUITE_P(Claims, HelpKeysTest, ::testing::Range(std::size_t(0), std::size(claims)),
                         claimName);

// The summary's rule for the small windows' access keys, tried on every
// underlined letter each of them shows.
class AccessKeysTest : public KeysTest, public ::testing::WithParamInterface<Place> {};

// An underlined letter of a window and what pressing it with Alt does.
struct AccessKey {
    QKeySequence key;
    std::string outcome;
    // The button or label whose text carries the letter. For a label this differs from the control
    // named in the outcome, which is its buddy.
    std::string owner;
};

// Collects plain values and no widget pointers, so the result stays usable after the window it was
// read from is gone.
std::vector<AccessKey> accessKeysOf(QWidget& place)
{
    std::vector<AccessKey> keys;
    // Controls that are hidden within the window or disabled are passed over, as their letters do
    // nothing for the user.
    const auto shown = [&place](QWidget* widget) {
        return widget->isVisibleTo(&place) && widget->isEnabled();
    };
    for (QAbstractButton* button : place.findChildren<QAbstractButton*>()) {
        // mnemonic() turns "&Print" into Alt+P and gives an empty sequence for a text without an
        // underlined letter.
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (shown(button) && !key.isEmpty())
            keys.push_back({key, "click:" + button->objectName().toStdString(),
                            button->objectName().toStdString()});
    }
    for (QLabel* label : place.findChildren<QLabel*>()) {
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (!shown(label) || key.isEmpty())
            continue;
        // A label's letter without a box to move to would do nothing.
        EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
        if (label->buddy()) {
            keys.push_back({key, "focus:" + label->buddy()->objectName().toStdString(),
                            label->objectName().toStdString()});
        }
    }
    return keys;
}

TEST_P(AccessKeysTest, EveryUnderlinedLetterDoesWhatTheSummarySays)
{
    const std::vector<Statement> statements = helpStatements();
    // The rule itself must still stand in the help, in these words; the loop below then tries that
    // rule on the windows.
    ASSERT_TRUE(std::any_of(statements.begin(), statements.end(), [](const Statement& s) {
        return s.topic == u"keys" &&
               s.text.contains(u"Alt and the underlined letter of a button presses it; of a "
                               u"check box or an option, ticks, clears or chooses it; of a "
                               u"label, moves to the box beside it");
    }));

    startWith({"abacus", "bezel", "cedar"});
    // This first window serves only to collect the letters. The keys are pressed in fresh windows
    // later.
    QWidget* first = openPlace(GetParam());
    ASSERT_NE(first, nullptr);
    const std::vector<AccessKey> keys = accessKeysOf(*first);
    ASSERT_FALSE(keys.empty());
    std::map<int, std::vector<std::string>> owners;
    // Groups the owners by key, modifiers included, so that two controls with the same letter land
    // in one entry.
    for (const AccessKey& key : keys)
        owners[key.key[0].toCombined()].push_back(key.owner);
    for (const auto& [key, sharing] : owners) {
        // Two owners of a letter would have to take turns, as with Alt+O in the main window, and
        // the summary's plain rule would not hold for them.
        EXPECT_EQ(sharing.size(), 1u)
            << "shared access key " << QKeySequence(key).toString().toStdString() << ": "
            << ::testing::PrintToString(sharing);
    }

    for (const AccessKey& key : keys) {
        SCOPED_TRACE(key.owner);
        // Each key in a window of its own: a button may close the window.
        window.reset();
        ASSERT_TRUE(start());
        const QPointer<QWidget> place = openPlace(GetParam());
        ASSERT_TRUE(place);
        // The buttons are new in each round, so they have to be connected again.
        watchPresses();
        const KeyPress alt{key.key[0].key(), key.key[0].keyboardModifiers()};
        EXPECT_EQ(press(alt, place, {key.outcome}), key.outcome);
    }
}

std::string placeName(const ::testing::TestParamInfo<Place>& param)
{
    // In the order of the Place values, which are used as positions: Prefs is 1 and gives "Prefs".
    const char* const names[] = {"Main",    "Prefs", "Publish", "Create",
                                 "Reports", "Help",  "Find",    "Messages"};
    return names[int(param.param)];
}

// Place::Main does not fit this test as it stands: Alt+O belongs to both a label and a button
// there, which the check for a single owner would report.
INSTANTIATE_TEST_SUITE_P(SmallWindows, AccessKeysTest,
                         ::testing::Values(Place::Prefs, Place::Publish, Place::Create,
                                           Place::Reports),
                         placeName);

// Ctrl+Enter types a line break into either text box and presses nothing.
void newLinesInTheTextBoxes(KeysTest& test, QWidget& place)
{
    for (const char* name : {"txtNote", "txtLog"}) {
        SCOPED_TRACE(name);
        auto* box = place.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        box->setFocus(Qt::TabFocusReason);
        box->setPlainText(QStringLiteral("one"));
        // setPlainText() leaves the cursor at the start. Without this move the new text would go
        // before "one".
        box->moveCursor(QTextCursor::End);
        const KeyPress key = keyPress(QStringLiteral("Ctrl+Enter"));
        QTest::keyClick(box, key.key, key.modifiers);
        QTest::keyClicks(box, QStringLiteral("two"));
        EXPECT_EQ(box->toPlainText(), "one\ntwo");
        // Plain Enter presses Save in this window, so an empty list shows that Ctrl+Enter was kept
        // by the box.
        EXPECT_TRUE(test.pressed.empty()) << ::testing::PrintToString(test.pressed);
    }
}

// ASSERT needs a function returning void, so a missing list is noted here and returned as null for
// the caller to stop at. The three rows are the records given to startWith().
QListView* reportsList(QWidget& place)
{
    auto* list = place.findChild<QListView*>(QStringLiteral("lstKeys"));
    EXPECT_NE(list, nullptr);
    if (list) {
        EXPECT_EQ(list->model()->rowCount(), 3);
    }
    return list;
}

// Goes through the rows in ascending order, so the result can be compared with a fixed list
// whatever the order of the clicks.
std::vector<int> selectedRows(QListView& list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (list.selectionModel()->isRowSelected(row))
            rows.push_back(row);
    }
    return rows;
}

void clickRow(QListView& list, int row, Qt::KeyboardModifiers modifiers)
{
    // visualRect() is in viewport coordinates, so the click has to go to the viewport; the row
    // must be in view.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                      list.visualRect(list.model()->index(row, 0)).center());
}

void shiftClickSelectsARun(KeysTest&, QWidget& place)
{
    QListView* list = reportsList(place);
    ASSERT_NE(list, nullptr);
    clickRow(*list, 0, {});
    // The plain click on row 0 sets the start of the run. Row 1 is never clicked, so finding it
    // selected shows that the whole run was taken.
    clickRow(*list, 2, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(*list), (std::vector<int>{0, 1, 2}));
}

void ctrlClickSelectsOneMore(KeysTest&, QWidget& place)
{
    QListView* list = reportsList(place);
    ASSERT_NE(list, nullptr);
    clickRow(*list, 0, {});
    clickRow(*list, 2, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(*list), (std::vector<int>{0, 2}));
    // Ctrl+click on a selected row takes it out again, leaving only row 2.
    clickRow(*list, 0, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(*list), (std::vector<int>{2}));
}

// Types into the find box and waits for the list to hold `rows` terms.
void typeInFind(KeysTest& test, QWidget& place, const QString& text, int rows)
{
    auto* box = place.findChild<QLineEdit*>(QStringLiteral("txtFind"));
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, text);
    // Waits for the count as well as for the end of the search, as an earlier search may be the
    // one that has ended. A failed ASSERT leaves only this helper; the caller goes on to its own
    // checks.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAbstractItemModel* list = test.waitForFind(place);
        return list && list->rowCount() == rows;
    }));
}

// Enter in the find box shows the first record listed in the main window.
void enterShowsTheFoundRecord(KeysTest& test, QWidget& place)
{
    // "bezel" and "cedar" hold an e and "abacus" does not, hence two rows. The capital letter also
    // checks that case is ignored.
    typeInFind(test, place, QStringLiteral("E"), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(test.mainWindowTerm(), "bezel");
    EXPECT_TRUE(test.pressed.empty()) << ::testing::PrintToString(test.pressed);
}

// Down in the find box moves to the next record listed; Enter shows it.
void arrowKeysMoveInTheFoundList(KeysTest& test, QWidget& place)
{
    typeInFind(test, place, QStringLiteral("e"), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(test.mainWindowTerm(), "cedar");
    // Sent to whatever has the focus, so this works only if the find window kept it after Enter
    // showed "cedar".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(test.mainWindowTerm(), "bezel");
}

// Gives an empty string for an id without a topic, which the caller rejects before comparing
// titles.
QString topicTitle(const QString& id)
{
    const HelpFileResult read = readHelpFile(helpFile());
    for (const HelpTopic& topic : read.document.topics) {
        if (topic.id == id)
            return topic.title;
    }
    return QString();
}

// Enter in the keyword field, and in the list, shows the chosen keyword's topic.
void enterShowsTheKeywordsTopic(KeysTest&, QWidget& place)
{
    auto* keyword = place.findChild<QLineEdit*>(QStringLiteral("helpKeyword"));
    auto* keywords = place.findChild<QListWidget*>(QStringLiteral("helpKeywords"));
    auto* browser = place.findChild<QTextBrowser*>(QStringLiteral("helpText"));
    ASSERT_TRUE(keyword && keywords && browser);
    // The text block at a point just inside the top left corner of the view, that is, the topmost
    // line in sight.
    const auto topLine = [browser] {
        return browser->cursorForPosition(QPoint(10, 10)).block().text();
    };
    const struct {
        const char* typed;
        QWidget* pressedIn;
    } ways[] = {{"dates", keyword}, {"preferences", keywords}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.typed);
        // Back to the top in each round, since the first one leaves the text scrolled. Only then
        // does a value above 0 later prove that Enter moved it.
        browser->verticalScrollBar()->setValue(0);
        keyword->clear();
        QTest::keyClicks(keyword, QLatin1String(way.typed));
        ASSERT_NE(keywords->currentItem(), nullptr);
        // Each keyword's entry carries the id of its topic under Qt::UserRole, so the expected
        // title is looked up in the help and not written here.
        const QString title = topicTitle(keywords->currentItem()->data(Qt::UserRole).toString());
        ASSERT_FALSE(title.isEmpty());
        QTest::keyClick(way.pressedIn, Qt::Key_Return);
        EXPECT_GT(browser->verticalScrollBar()->value(), 0);
        EXPECT_EQ(topLine(), title);
    }
}

// Up and Down in the keyword field move through the listed keywords; the
// field keeps the focus and what was typed.
void arrowKeysMoveInTheKeywords(KeysTest&, QWidget& place)
{
    auto* keyword = place.findChild<QLineEdit*>(QStringLiteral("helpKeyword"));
    auto* keywords = place.findChild<QListWidget*>(QStringLiteral("helpKeywords"));
    ASSERT_TRUE(keyword && keywords);
    QTest::keyClicks(keyword, QStringLiteral("p"));
    const int first = keywords->currentRow();
    // currentRow() is -1 when nothing is chosen; typing alone must already have chosen a keyword.
    ASSERT_GE(first, 0);
    QTest::keyClick(keyword, Qt::Key_Down);
    const int second = keywords->currentRow();
    // Asks only for a later row that also begins with p, not for the very next one.
    EXPECT_GT(second, first);
    EXPECT_TRUE(keywords->item(second)->text().startsWith(u'p', Qt::CaseInsensitive));
    QTest::keyClick(keyword, Qt::Key_Up);
    EXPECT_EQ(keywords->currentRow(), first);
    EXPECT_EQ(keyword->text(), "p");
    EXPECT_EQ(QApplication::focusWidget(), keyword);
}

// In the open File menu, an entry's underlined letter chooses it.
void fileMenuLetterChoosesAnEntry(KeysTest& test, QWidget& place)
{
    const KeyPress alt = keyPress(QStringLiteral("Alt+F"));
    QTest::keyClick(&place, alt.key, alt.modifiers);
    // The menu opens through the event loop, so the letter must wait for it; sent earlier, R would
    // go to the main window.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* menu = QApplication::activePopupWidget();
    EXPECT_EQ(menu->objectName(), "mnuFile");
    QTest::keyClick(menu, Qt::Key_R);
    // The letter is pressed without Alt, and the reports window is looked for among the main
    // window's children.
    EXPECT_TRUE(QTest::qWaitFor([&place] {
        auto* reports = place.findChild<frmTPReports*>();
        return reports && reports->isVisible();
    }));
    EXPECT_TRUE(test.pressed.empty());
}

// Alt+F, then M: the question before any record is marked.
void fileMenuMAsksToMarkRecordsToPublish(KeysTest& test, QWidget& place)
{
    const KeyPress alt = keyPress(QStringLiteral("Alt+F"));
    QTest::keyClick(&place, alt.key, alt.modifiers);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* menu = QApplication::activePopupWidget();
    EXPECT_EQ(menu->objectName(), "mnuFile");
    QTest::keyClick(menu, Qt::Key_M);
    // Waited for and then asserted, because back() below needs at least one message.
    EXPECT_TRUE(QTest::qWaitFor([&test] { return !test.shownMessages().messages().empty(); }));
    ASSERT_FALSE(test.shownMessages().messages().empty());
    EXPECT_TRUE(test.shownMessages().messages().back().text.startsWith(
        "Mark every record that was never reviewed"))
        << test.shownMessages().messages().back().text.toStdString();
}

void ctrlOAsksForAGlossary(KeysTest& test, QWidget& place)
{
    // The answer has to be queued before the key, as the dialog is asked for while the key is
    // handled. Cancel leaves the present glossary open.
    test.openDialogs().queueCancel();
    const KeyPress key = keyPress(QStringLiteral("Ctrl+O"));
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    ASSERT_EQ(test.openDialogs().calls().size(), 1u) << "the Open dialog";
    EXPECT_TRUE(place.isVisible());
}

void ctrlPPrintsTheRecord(KeysTest& test, QWidget&)
{
    const KeyPress key = keyPress(QStringLiteral("Ctrl+P"));
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    // One job that was ended shows both that the record was printed once and that the job was
    // completed. It is read without waiting, so printing has to finish within the key press.
    EXPECT_EQ(test.usedPrinter().endedJobs(), 1);
}

void ctrlQAsksBeforeItExits(KeysTest& test, QWidget&)
{
    const KeyPress key = keyPress(QStringLiteral("Ctrl+Q"));
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    // No answer was queued for this first press, and the fake then answers No. Only the second
    // press, with Yes queued, may end the program.
    ASSERT_FALSE(test.shownMessages().messages().empty());
    EXPECT_EQ(test.shownMessages().messages().back().text, "Do you really want to exit?");
    EXPECT_FALSE(test.programEnded()) << "answered No";
    test.shownMessages().queueAnswer(Answer::Yes);
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    EXPECT_TRUE(test.programEnded());
}

} // namespace
