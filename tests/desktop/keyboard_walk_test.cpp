#include "dexil_desktop.h"

#include <QDate>
#include <QFileInfo>

namespace dexil::test {
namespace {

// One session of a user who never touches the mouse: adds a record, moves
// about, edits, cancels, drops a new record with Cancel and with Delete,
// deletes a stored one, makes a new glossary after a refused empty name,
// meets the colour warning, publishes, prints every record to the print
// file, edits once more, leaves and comes back. The glossary then holds
// exactly what was typed, and the settings file is as it was left.
class KeyboardWalkTest : public DexilDesktopTest {
protected:
    bool keys(const QStringList& names) { return desktop.keys(names); }
    bool type(const QString& text) { return desktop.type(text); }

    // The stored records as "term=definition", in natural order.
    QString terms() const
    {
        return querySql(program.file(QStringLiteral("terms.mdb")),
                        QStringLiteral("SELECT group_concat(ShortDesc || '=' || "
                                       "ifnull(Note830, ''), '|') FROM (SELECT * FROM TPNote "
                                       "ORDER BY rowid)"));
    }
    bool termsBecome(const QString& expected)
    {
        return desktop.waitUntil([&] { return terms() == expected; });
    }
};

TEST_F(KeyboardWalkTest, LeavesExactlyTheRecordsTypedAndTheSettingsAsLeft)
{
    useGlossary({{.shortDesc = QStringLiteral("apple"),
                  .note830 = QStringLiteral("Round."),
                  .pubFlag = 0,
                  .newFlag = 0,
                  .entryDate = QStringLiteral("2024-01-15 00:00:00"),
                  .expireDate = QStringLiteral("2099-12-31 00:00:00")},
                 {.shortDesc = QStringLiteral("banana"),
                  .note830 = QStringLiteral("Long."),
                  .pubFlag = 0,
                  .newFlag = 0,
                  .entryDate = QStringLiteral("2024-02-01 00:00:00"),
                  .expireDate = QStringLiteral("2099-12-31 00:00:00")}},
                QStringLiteral("[Preferences]\nPrintToFile=1\n"));
    const WindowId main = start();
    ASSERT_FALSE(main.isEmpty()) << failure();

    // Add: New, the term, the definition (Alt+T), Enter saves.
    ASSERT_TRUE(keys({"alt+n"}));
    ASSERT_TRUE(type("cherry"));
    ASSERT_TRUE(keys({"alt+t"}));
    ASSERT_TRUE(type("Small and red."));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(termsBecome("apple=Round.|banana=Long.|cherry=Small and red."))
        << terms().toStdString();

    // Navigate to banana (first, last, previous) and edit its definition.
    ASSERT_TRUE(keys({"alt+1", "alt+l", "alt+b"}));
    ASSERT_TRUE(keys({"alt+t", "ctrl+a"}));
    ASSERT_TRUE(type("Long and yellow."));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(termsBecome("apple=Round.|banana=Long and yellow.|cherry=Small and red."))
        << terms().toStdString();

    // Cancel an edit; then drop a new record with Esc, and another with
    // Delete (answered Yes): no stored record is touched.
    ASSERT_TRUE(keys({"alt+r", "ctrl+a"}));
    ASSERT_TRUE(type("not kept"));
    ASSERT_TRUE(keys({"Escape"}));
    ASSERT_TRUE(keys({"alt+n"}));
    ASSERT_TRUE(type("dropped"));
    ASSERT_TRUE(keys({"Escape"}));
    ASSERT_TRUE(keys({"alt+n"}));
    ASSERT_TRUE(type("dropped too"));
    ASSERT_TRUE(keys({"alt+d"}));
    ASSERT_TRUE(answerBox("y")) << failure();
    // Enter saves the record shown again: banana, as stored.
    ASSERT_TRUE(desktop.waitUntilActive(main)) << failure();
    ASSERT_TRUE(keys({"alt+r", "Return"}));

    // Delete a stored record: the first, apple.
    ASSERT_TRUE(keys({"alt+1", "alt+d"}));
    ASSERT_TRUE(answerBox("y")) << failure();
    ASSERT_TRUE(termsBecome("banana=Long and yellow.|cherry=Small and red."))
        << terms().toStdString();

    // File > New: Enter with no name is refused, then a good name.
    const WindowId create = open({"alt+f", "n"}, QStringLiteral("Create new database file"));
    ASSERT_FALSE(create.isEmpty()) << failure();
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(answerBox("Return")) << failure();
    ASSERT_TRUE(desktop.waitUntilActive(create)) << failure();
    ASSERT_TRUE(type("walk"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(answerBox("Return")) << failure();
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Create new database file"))));
    EXPECT_TRUE(QFileInfo(program.file(QStringLiteral("walk.mdb"))).isFile());

    // Preferences: a background picked from the list that is the text
    // colour warns; Save keeps it.
    const WindowId prefs = open({"alt+f", "f"}, QStringLiteral("Default Preferences"));
    ASSERT_FALSE(prefs.isEmpty()) << failure();
    ASSERT_TRUE(keys({"alt+g", "alt+Down", "Home", "Return"}));
    ASSERT_TRUE(answerBox("Return")) << failure();
    ASSERT_TRUE(desktop.waitUntilActive(prefs)) << failure();
    ASSERT_TRUE(keys({"alt+s"}));
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Default Preferences"))));

    // Publish under the default name, terms.htm.
    const WindowId publish = open({"alt+f", "u"}, QStringLiteral("Publish HTML pages"));
    ASSERT_FALSE(publish.isEmpty()) << failure();
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(answerBox("Return")) << failure();
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Publish HTML pages"))));
    const QByteArray page = TempFolder::read(program.file(QStringLiteral("terms.htm")));
    EXPECT_TRUE(page.contains("Long and yellow.")) << page.toStdString();

    // Reports: Print All into the print file, then Exit with Esc.
    const WindowId reports = open({"alt+f", "r"}, QStringLiteral("Dexil reports"));
    ASSERT_FALSE(reports.isEmpty()) << failure();
    ASSERT_TRUE(keys({"alt+a"}));
    ASSERT_TRUE(answerBox("Return")) << failure();
    ASSERT_TRUE(desktop.waitUntilActive(reports)) << failure();
    ASSERT_TRUE(keys({"Escape"}));
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Dexil reports"))));
    const QByteArray printed = TempFolder::read(program.file(QStringLiteral("dexil.prt")));
    EXPECT_TRUE(printed.contains("banana") && printed.contains("cherry")) << printed.toStdString();

    // After all those windows moved the record set, an edit still lands on
    // the record shown: cherry, shown since apple was deleted.
    ASSERT_TRUE(desktop.waitUntilActive(main)) << failure();
    ASSERT_TRUE(keys({"alt+t", "ctrl+a"}));
    ASSERT_TRUE(type("Small, round and red."));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(termsBecome("banana=Long and yellow.|cherry=Small, round and red."))
        << terms().toStdString();

    ASSERT_TRUE(exitProgram(main)) << failure();
    const QString left = program.settings();
    EXPECT_TRUE(left.contains("BGColor=black\n")) << left.toStdString();
    EXPECT_TRUE(left.contains("LastFilename=" + program.file(QStringLiteral("terms.mdb")) + "\n"))
        << left.toStdString();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_TRUE(querySql(program.file(QStringLiteral("terms.mdb")),
                         "SELECT EntryDate FROM TPNote WHERE ShortDesc = 'cherry'")
                    .startsWith(today));

    // Back again: the same glossary opens, and leaving at once keeps the
    // settings byte for byte and every record as it was.
    const WindowId again = start();
    ASSERT_FALSE(again.isEmpty()) << failure();
    EXPECT_TRUE(desktop.windowName(again).endsWith(QStringLiteral("terms.mdb")))
        << desktop.windowName(again).toStdString();
    ASSERT_TRUE(exitProgram(again)) << failure();
    EXPECT_EQ(program.settings().toStdString(), left.toStdString());
    EXPECT_EQ(terms().toStdString(), "banana=Long and yellow.|cherry=Small, round and red.");
}

// Alt+O is the key of Other notes and of the O (next) button. Typed right
// after Alt+O from a text box, a blank and a note land in Other notes; a
// move with something typed asks before anything is dropped.
TEST_F(KeyboardWalkTest, WhatIsTypedAfterAltOLandsInOtherNotesAndAMoveAsksFirst)
{
    useGlossary({{.shortDesc = QStringLiteral("apple"),
                  .note830 = QStringLiteral("Round."),
                  .pubFlag = 0,
                  .newFlag = 0,
                  .entryDate = QStringLiteral("2024-01-15 00:00:00"),
                  .expireDate = QStringLiteral("2099-12-31 00:00:00")}},
                QString());
    const WindowId main = start();
    ASSERT_FALSE(main.isEmpty()) << failure();
    const auto stored = [this] {
        return querySql(program.file(QStringLiteral("terms.mdb")),
                        QStringLiteral("SELECT group_concat(ShortDesc || '=' || ifnull(Log, ''), "
                                       "'|') FROM (SELECT * FROM TPNote ORDER BY rowid)"));
    };

    ASSERT_TRUE(keys({"alt+n"}));
    ASSERT_TRUE(type("damson"));
    ASSERT_TRUE(keys({"alt+o"}));
    ASSERT_TRUE(type(" a plum"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(desktop.waitUntil([&] { return stored() == "apple=|damson= a plum"; }))
        << stored().toStdString();

    // An edit, then the O button reached with Alt+O twice and pressed with
    // a blank: the question comes first, and Yes saves before the move.
    ASSERT_TRUE(keys({"alt+o", "ctrl+a"}));
    ASSERT_TRUE(type("a dark plum"));
    ASSERT_TRUE(keys({"alt+r", "alt+o", "alt+o", "space"}));
    ASSERT_TRUE(answerBox("alt+y")) << failure();
    ASSERT_TRUE(desktop.waitUntil([&] { return stored() == "apple=|damson=a dark plum"; }))
        << stored().toStdString();

    ASSERT_TRUE(exitProgram(main)) << failure();
}

} // namespace
} // namespace dexil::test
