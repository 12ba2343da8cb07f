/*
 * Picks files that File > Open must refuse and checks that the glossary already open stays open,
 * named and editable. A table pairs a maker for each such file with the error number and the hint
 * expected; the first test runs a whole window life per row, from start-up through the refusal and
 * a Save to the exit that writes LastFilename. The second test repeats a refused pick, then opens
 * the same glossary again and after it another one. Both work on the fixture's folder, file and
 * message fakes and app state, so anything left by one row is still there for the next.
 */
#include "main_window_fixture.h"
#include "platform/private_profile.h"

#include <functional>

using namespace dexil;
using namespace dexil::test;

namespace {

// The leading line break puts the hint on a line of its own. The test searches for this exact text
// followed at once by the "Key:" line, so the wording has to match the message to the letter.
const QString CsvHint =
    QStringLiteral("\nTo read a CSV file into this glossary, use File > Import CSV...");
const QString WebPageHint =
    QStringLiteral("\nTo read a web page into this glossary, use File > Import web page...");

// Files File > Open cannot open, each made in the test's folder.
struct Refused {
    const char* name;
    // A function and not a finished path, because the table is built before any test runs, while
    // the folder belongs to the test that is running.
    std::function<QString(const TempFolder&)> make; // returns the path to pick
    int number;                                     // of the error told
    QString hint;                                   // ends the message; "" for none
};

const Refused RefusedFiles[] = {
    {"a CSV file",
     [](const TempFolder& f) {
         return f.write("terms.csv", "ShortDesc,Note830\nlute,a string instrument\n");
     },
     ErrorNumber::NotAGlossary, CsvHint},
    {"a CSV file in capitals",
     [](const TempFolder& f) { return f.write("TERMS.CSV", "lute,a string instrument\n"); },
     ErrorNumber::NotAGlossary, CsvHint},
    {"an empty CSV file", [](const TempFolder& f) { return f.write("empty.csv", ""); },
     ErrorNumber::NotAGlossary, CsvHint},
    {"a web page",
     [](const TempFolder& f) {
         return f.write("page.htm", "<html><body><dl><dt>lute<dd>a string instrument</dl>\n");
     },
     ErrorNumber::NotAGlossary, WebPageHint},
    {"a web page named .html",
     [](const TempFolder& f) { return f.write("page.html", "<p>lute</p>\n"); },
     ErrorNumber::NotAGlossary, WebPageHint},
    {"a web page saved without its extension",
     [](const TempFolder& f) {
         // With no extension to go by, the hint has to come from the content: a UTF-8 byte-order
         // mark, a line break and spaces stand before the doctype and must be skipped to recognise
         // it.
         return f.write("download", "\xEF\xBB\xBF\n  <!DOCTYPE html>\n<html><dl><dt>lute</dl>\n");
     },
     ErrorNumber::NotAGlossary, WebPageHint},
    {"a text file",
     [](const TempFolder& f) { return f.write("notes.txt", "lute: a string instrument\n"); },
     ErrorNumber::NotAGlossary, ""},
    {"a text file named .mdb",
     [](const TempFolder& f) { return f.write("notes.mdb", "<htmlish> is no tag\n"); },
     ErrorNumber::NotAGlossary, ""},
    {"a database without TPNote",
     [](const TempFolder& f) {
         const QString path = f.file("other.mdb");
         execSql(path, "CREATE TABLE Words (word TEXT); INSERT INTO Words VALUES ('lute')");
         return path;
     },
     ErrorNumber::NotAGlossary, ""},
    {"a folder",
     [](const TempFolder& f) {
         EXPECT_TRUE(QDir(f.path()).mkdir("folder.mdb"));
         return f.file("folder.mdb");
     },
     ErrorNumber::NotAGlossary, ""},
    {"a folder named .csv",
     [](const TempFolder& f) {
         // The extension alone does not earn the CSV hint: a folder cannot be imported, so this
         // row expects the plain refusal.
         EXPECT_TRUE(QDir(f.path()).mkdir("folder.csv"));
         return f.file("folder.csv");
     },
     ErrorNumber::NotAGlossary, ""},
    {"a file deleted after it was picked", [](const TempFolder& f) { return f.file("gone.csv"); },
     ErrorNumber::FileNotFound, ""},
};

class OpenRefusedTest : public MainWindowTest {
protected:
    QString lastFilenameSaved() const
    {
        // "unset" comes back when the entry is missing, which keeps a missing entry apart from one
        // holding a file name.
        return readProfileString("Misc", "LastFilename", "unset", 1000, folder.file("dexil.ini"));
    }
};

TEST_F(OpenRefusedTest, AFileThatCannotBeOpenedLeavesTheOpenGlossaryOpenAndNamed)
{
    for (const Refused& c : RefusedFiles) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file("dexil.ini"));
        // The rows share one fixture. Messages kept from the row before would break the count of
        // one below, and an `ended` still true would let the exit check pass without an exit.
        messages = FakeMessageService();
        ended = false;
        startWith({"abacus", "bezel"});
        // Standing on the second record makes a reopening visible: a glossary opened afresh starts
        // on its first record, so abacus would show instead of bezel.
        click("cmdNext");
        const QString caption = window->windowTitle();
        ASSERT_EQ(caption, "Dexil v1.1: terms.mdb");

        const QString picked = c.make(folder);
        files.queueResult(picked);
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);

        ASSERT_EQ(messageTexts().size(), 1u);
        const QString told = messageTexts()[0];
        // The space after the number is part of the check: without it a longer number beginning
        // with the same digits would pass too.
        EXPECT_TRUE(told.startsWith(QStringLiteral("Error: %1 ").arg(c.number)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QFileInfo(picked).fileName())) << told.toStdString();
        // The hint follows the reason, before the report's key.
        if (c.hint.isEmpty()) {
            // Both hints begin with these words, so one search rules out either.
            EXPECT_FALSE(told.contains("To read")) << told.toStdString();
        } else {
            EXPECT_TRUE(told.contains(c.hint + "\nKey: bezel")) << told.toStdString();
        }

        // The glossary that was open is open, as it was.
        EXPECT_EQ(shownTerm(), "bezel");
        EXPECT_EQ(text("lblreccount"), "2 records");
        EXPECT_EQ(app.currentFile, "terms.mdb");
        EXPECT_EQ(app.dbBaseName, "terms");
        window->formActivate();
        EXPECT_EQ(window->windowTitle(), caption);
        type("txtNote", "still saved here");
        click("cmdUpdate");
        for (const QString& message : messageTexts())
            EXPECT_FALSE(message.contains("No glossary database is open")) << message.toStdString();
        EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'bezel'"), "still saved here");
        click("cmdPrevious");
        EXPECT_EQ(shownTerm(), "abacus");

        messages.queueAnswer(Answer::Yes);
        window->cmdExitClick();
        ASSERT_TRUE(ended);
        EXPECT_EQ(lastFilenameSaved(), "terms.mdb");
        window.reset();
    }
}

TEST_F(OpenRefusedTest, AfterARefusedFileTheNextOpenWorksAsUsual)
{
    startWith({"abacus", "bezel"});
    const QString csv = folder.write("terms.csv", "lute,a string instrument\n");
    files.queueResult(csv);
    window->mnuOpenClick();
    // Cancelled: the dialog still holds the CSV file, which is tried again.
    window->mnuOpenClick();
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_TRUE(messageTexts()[1].contains(CsvHint)) << messageTexts()[1].toStdString();
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(app.currentFile, "terms.mdb");

    // The open glossary itself, picked again, opens afresh on its first record.
    click("cmdNext");
    files.queueResult(folder.file("terms.mdb"));
    window->mnuOpenClick();
    EXPECT_EQ(messageTexts().size(), 2u);
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(text("lblreccount"), "2 records");
    // Start-up from the profile left the bare name "terms.mdb" here; a pick in the dialog stores
    // the full path, even for the same file.
    EXPECT_EQ(app.currentFile, folder.file("terms.mdb"));
    type("txtNote", "saved");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'abacus'"), "saved");

    // Another glossary replaces it.
    const QString other = glossary("second.mdb", {"lute", "lyre", "oud"});
    files.queueResult(other);
    window->mnuOpenClick();
    EXPECT_EQ(shownTerm(), "lute");
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(app.currentFile, other);
    EXPECT_EQ(app.dbBaseName, "second");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: " + other);
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "lyre");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2") << "nothing went into the closed one";
}

} // namespace
