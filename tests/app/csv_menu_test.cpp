/*
 * Drives the CSV export and import entries of the File menu through their QActions and checks the
 * bytes written, the rows stored and the texts shown. Each test opens a glossary with startWith,
 * queues what the fake file dialog will return, and then triggers the entry, as the dialog is
 * answered from that queue while the action runs. Export reports through the fake message boxes,
 * so its texts pile up in messageTexts(); import reports in the frmMsg window, which holds its
 * latest text.
 */
#include "dialogs/message_window.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>

using namespace dexil;

namespace {

class CsvMenuTest : public test::MainWindowTest {
protected:
    // An explicitly disabled QAction ignores trigger(), so the state is checked first to tell a
    // disabled entry from one that ran and did nothing. A failed ASSERT here leaves this helper
    // alone: the calling test goes on to its next line.
    void trigger(const char* name)
    {
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
    }
    // Null while the window has no frmMsg child, so a test asserts on it before reading its
    // message.
    frmMsg* messageWindow() const { return window->findChild<frmMsg*>("frmMsg"); }
};

TEST_F(CsvMenuTest, ExportCsvWritesThePickedFileAndSaysHowManyRecords)
{
    startWith({"beta", "alpha"});
    const QString out = folder.file("out.csv");
    files.queueResult(out);
    trigger("mnuExportCSV");
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0],
              (test::FakeFileDialog::Call{"Export CSV", "CSV (*.csv)|*.csv|All|*.*", "", true}));
    // The bytes start with the UTF-8 byte order mark, then come nine field names and CRLF line
    // ends. The terms were given as beta, alpha but are written in term order. Each row is the
    // term and eight commas, which makes nine fields with the last eight empty.
    EXPECT_EQ(test::TempFolder::read(out), "\xEF\xBB\xBFShortDesc,Note830,Log,category,subcategory,"
                                           "PubFlag,NewFlag,EntryDate,ExpireDate\r\n"
                                           "alpha,,,,,,,,\r\nbeta,,,,,,,,\r\n");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"Exported 2 records."}));

    // Cancelled: nothing written, nothing said.
    files.queueCancel();
    trigger("mnuExportCSV");
    EXPECT_EQ(messageTexts().size(), 1u);

    // The glossary itself is refused with a message, and stays.
    files.queueResult(folder.file("terms.mdb"));
    trigger("mnuExportCSV");
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_TRUE(messageTexts()[1].contains("is the glossary itself"))
        << messageTexts()[1].toStdString();
    // Both terms can still be read from terms.mdb, so the refused export did not overwrite it.
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
}

// A name typed without an extension gets ".csv"; one with any extension is
// kept. The longer name's file is replaced only when the user says so, as
// the dialog asked about the name typed.
TEST_F(CsvMenuTest, ExportCsvAddsTheExtensionToANameTypedWithoutOne)
{
    startWith({"alpha"});
    const QByteArray exported = "\xEF\xBB\xBF"
                                "ShortDesc,Note830,Log,category,subcategory,PubFlag,NewFlag,"
                                "EntryDate,ExpireDate\r\nalpha,,,,,,,,\r\n";
    // Only the last path component decides whether an extension is there: "v1.2/terms" has a dot
    // in its folder but none in its name, so it becomes "v1.2/terms.csv".
    const struct {
        const char* name;
        const char* typed;
        const char* written;
    } cases[] = {
        {"NoExtension", "terms", "terms.csv"},
        {"CsvExtension", "list.csv", "list.csv"},
        {"OtherExtension", "list.txt", "list.txt"},
        {"DottedFolder", "v1.2/terms", "v1.2/terms.csv"},
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir("v1.2"));
    for (const auto& c : cases) {
        files.queueResult(folder.file(c.typed));
        trigger("mnuExportCSV");
        EXPECT_EQ(test::TempFolder::read(folder.file(c.written)), exported) << c.name;
        EXPECT_EQ(messageTexts().back(), "Exported 1 records.") << c.name;
        // Where the name was extended, no second file may be left under the name as typed.
        if (QString::fromLatin1(c.typed) != QString::fromLatin1(c.written)) {
            EXPECT_FALSE(QFile::exists(folder.file(c.typed))) << c.name;
        }
    }
    // Questions are recorded in the same list as results, so four texts for four exports mean that
    // each gave its result and nothing else.
    ASSERT_EQ(messageTexts().size(), 4u) << "nothing was asked";

    // "terms.csv" is there now: the user is asked, and No keeps it.
    folder.write("terms.csv", "mine");
    files.queueResult(folder.file("terms"));
    // No answer is queued for this question, which counts as No.
    trigger("mnuExportCSV");
    // Four results and one question: a declined replacement adds no "Exported" text.
    ASSERT_EQ(messages.messages().size(), 5u);
    EXPECT_EQ(messages.messages().back(),
              (test::FakeMessageService::Message{test::FakeMessageService::Kind::Question,
                                                 "The file \"terms.csv\" already exists. Replace "
                                                 "it?"}));
    EXPECT_EQ(test::TempFolder::read(folder.file("terms.csv")), "mine");
    messages.queueAnswer(Answer::Yes);
    files.queueResult(folder.file("terms"));
    trigger("mnuExportCSV");
    EXPECT_EQ(test::TempFolder::read(folder.file("terms.csv")), exported);
    EXPECT_EQ(messageTexts().back(), "Exported 1 records.");
}

TEST_F(CsvMenuTest, ImportCsvStoresTheGoodRowsAndReportsTheBadOnesByLine)
{
    startWith({"alpha"});
    files.queueResult(folder.write("in.csv",
                                   "Note830,ShortDesc\r\none,first\r\ntwo,second,extra\r\n"
                                   "three,third\r\n"));
    trigger("mnuImportCSV");
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0],
              (test::FakeFileDialog::Call{"Import CSV", "CSV (*.csv)|*.csv|All|*.*", "", false}));
    ASSERT_NE(messageWindow(), nullptr);
    EXPECT_EQ(messageWindow()->message(),
              "Imported 2 records.\nThey are marked to be published.\nLine 3: 3 fields, but the "
              "header names 2.");
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(shownTerm(), "alpha");
    // The glossary's own "alpha" has rowid 1 and is left out. The row after the bad one is stored
    // too, so a bad row does not end the import.
    EXPECT_EQ(
        db("SELECT group_concat(ShortDesc || '=' || Note830, '|') FROM TPNote WHERE rowid > 1"),
        "first=one|third=three");

    // An unknown column in the header refuses the whole file, and the count stays at 3.
    files.queueResult(folder.write("bad.csv", "Term\r\nx\r\n"));
    trigger("mnuImportCSV");
    EXPECT_EQ(messageWindow()->message(),
              "Line 1: the column \"Term\" is not a field of the glossary.");
    EXPECT_EQ(text("lblreccount"), "3 records");
}

} // namespace
