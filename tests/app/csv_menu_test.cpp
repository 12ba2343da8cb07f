#include "dialogs/message_window.h"
#include "main_window_fixture.h"

#include <QAction>

using namespace dexil;

namespace {

class CsvMenuTest : public test::MainWindowTest {
protected:
    void trigger(const char* name)
    {
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
    }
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
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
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
    EXPECT_EQ(
        db("SELECT group_concat(ShortDesc || '=' || Note830, '|') FROM TPNote WHERE rowid > 1"),
        "first=one|third=three");

    files.queueResult(folder.write("bad.csv", "Term\r\nx\r\n"));
    trigger("mnuImportCSV");
    EXPECT_EQ(messageWindow()->message(),
              "Line 1: the column \"Term\" is not a field of the glossary.");
    EXPECT_EQ(text("lblreccount"), "3 records");
}

} // namespace
