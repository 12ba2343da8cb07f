#include "dexil_desktop.h"

#include <QFile>
#include <QFileInfo>

namespace dexil::test {
namespace {

// After a dialog's message box closes, the keyboard is the dialog's again:
// what the user types next goes to the dialog, never to the record the main
// window shows.
class MessageFocusTest : public DexilDesktopTest {
protected:
    void SetUp() override
    {
        DexilDesktopTest::SetUp();
        useGlossary({{.shortDesc = QStringLiteral("abacus"),
                      .note830 = QStringLiteral("A frame with beads."),
                      .log = QStringLiteral("Seen in a shop."),
                      .pubFlag = 0,
                      .newFlag = 0,
                      .entryDate = QStringLiteral("2024-01-15 00:00:00"),
                      .expireDate = QStringLiteral("2099-12-31 00:00:00")},
                     {.shortDesc = QStringLiteral("zither")}},
                    settings_);
        stored_ = records();
        main_ = start();
        ASSERT_FALSE(main_.isEmpty()) << failure();
    }

    // A message box of `window` comes and is answered with Enter; the
    // window has the focus again.
    void closeBoxOver(const WindowId& window)
    {
        ASSERT_TRUE(answerBox(QStringLiteral("Return"))) << failure();
        EXPECT_TRUE(desktop.waitUntilActive(window)) << failure();
    }

    void expectNoRecordChanged()
    {
        EXPECT_EQ(records().toStdString(), stored_.toStdString()) << "a record was changed";
    }

    QString settings_;
    QString stored_;
    WindowId main_;
};

TEST_F(MessageFocusTest, FileNewWithNoNameThenTheNameTypedGoesToTheDialog)
{
    const WindowId create = open({QStringLiteral("alt+f"), QStringLiteral("n")},
                                 QStringLiteral("Create new database file"));
    ASSERT_FALSE(create.isEmpty()) << failure();
    // "You need a filename, up to 30 characters first."
    ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
    ASSERT_NO_FATAL_FAILURE(closeBoxOver(create));

    // The name box takes eight characters; Enter is OK.
    ASSERT_TRUE(desktop.type(QStringLiteral("glossary12")));
    ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
    // "Done creating file glossary", and the dialog closes.
    EXPECT_TRUE(answerBox(QStringLiteral("Return"))) << failure();
    EXPECT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Create new database file"))))
        << failure();
    EXPECT_TRUE(QFileInfo(program.file(QStringLiteral("glossary.mdb"))).isFile());
    expectNoRecordChanged();
    EXPECT_TRUE(exitProgram(main_)) << failure();
    expectNoRecordChanged();
}

TEST_F(MessageFocusTest, PublishWithNoFileNameThenTheNameTypedGoesToTheDialog)
{
    const WindowId publish =
        open({QStringLiteral("alt+f"), QStringLiteral("u")}, QStringLiteral("Publish HTML pages"));
    ASSERT_FALSE(publish.isEmpty()) << failure();
    // The file name box, emptied; Enter is OK: "You need a publish filename."
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+d"), QStringLiteral("ctrl+a"),
                              QStringLiteral("BackSpace"), QStringLiteral("Return")}));
    ASSERT_NO_FATAL_FAILURE(closeBoxOver(publish));

    ASSERT_TRUE(desktop.type(QStringLiteral("page.htm")));
    ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
    // "Done writing HTML file.", and the dialog closes.
    EXPECT_TRUE(answerBox(QStringLiteral("Return"))) << failure();
    EXPECT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Publish HTML pages")))) << failure();
    const QString page =
        QString::fromUtf8(TempFolder::read(program.file(QStringLiteral("page.htm"))));
    EXPECT_TRUE(page.contains(QStringLiteral("A frame with beads."))) << page.toStdString();
    expectNoRecordChanged();
    EXPECT_TRUE(exitProgram(main_)) << failure();
    expectNoRecordChanged();
}

TEST_F(MessageFocusTest, ColourWarningThenSaveIsThePreferencesSave)
{
    const WindowId prefs =
        open({QStringLiteral("alt+f"), QStringLiteral("f")}, QStringLiteral("Default Preferences"));
    ASSERT_FALSE(prefs.isEmpty()) << failure();
    // The background list, opened; its first colour, black, is the text colour too.
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+g"), QStringLiteral("alt+Down"),
                              QStringLiteral("Home"), QStringLiteral("Return")}));
    ASSERT_NO_FATAL_FAILURE(closeBoxOver(prefs));

    // Save stores the colours and writes the settings file.
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+s")}));
    EXPECT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Default Preferences"))))
        << failure();
    EXPECT_TRUE(desktop.waitUntil([&] {
        return program.settings().contains(QStringLiteral("BGColor=black\n"));
    })) << program.settings().toStdString();
    expectNoRecordChanged();
    EXPECT_TRUE(exitProgram(main_)) << failure();
    expectNoRecordChanged();
}

// An import's result window has the keyboard: Enter, and at the next import
// Esc, close it as its OK does, and nothing typed reaches the main window.
TEST_F(MessageFocusTest, ImportCsvThenEnterOrEscClosesTheMessagesWindow)
{
    for (const QString& key : {QStringLiteral("Return"), QStringLiteral("Escape")}) {
        SCOPED_TRACE(key.toStdString());
        const QString list = program.file(key + QStringLiteral(".csv"));
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ShortDesc,Note830\r\n" + key.toUtf8() + ",Imported with the file.\r\n");
        file.close();

        const WindowId dialog =
            open({QStringLiteral("alt+f"), QStringLiteral("v")}, QStringLiteral("Import CSV"));
        ASSERT_FALSE(dialog.isEmpty()) << failure();
        ASSERT_TRUE(desktop.type(list));
        ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
        const WindowId messages = desktop.waitForWindow(titled(QStringLiteral("Messages")));
        ASSERT_FALSE(messages.isEmpty()) << failure();
        ASSERT_TRUE(desktop.waitUntilActive(messages)) << failure();
        ASSERT_TRUE(desktop.keys({key}));
        EXPECT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Messages")))) << failure();
        EXPECT_TRUE(desktop.waitUntilActive(main_)) << failure();
    }
    EXPECT_TRUE(records().startsWith(stored_ + u'\n')) << records().toStdString();
    EXPECT_EQ(records().count(u'\n'), 3) << records().toStdString();
    for (const char* imported :
         {"'Return','Imported with the file.'", "'Escape','Imported with the file.'"})
        EXPECT_TRUE(records().contains(QLatin1StringView(imported))) << imported;
    EXPECT_TRUE(exitProgram(main_)) << failure();
    EXPECT_TRUE(records().startsWith(stored_ + u'\n')) << records().toStdString();
}

class ReportsFocusTest : public MessageFocusTest {
protected:
    ReportsFocusTest() { settings_ = QStringLiteral("[Preferences]\nPrintToFile=1\n"); }
};

TEST_F(ReportsFocusTest, PrintAllThenEscapeIsTheReportsWindowsExit)
{
    const WindowId reports =
        open({QStringLiteral("alt+f"), QStringLiteral("r")}, QStringLiteral("Dexil reports"));
    ASSERT_FALSE(reports.isEmpty()) << failure();
    // Print All into the print file: "Printing is done."
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+a")}));
    ASSERT_NO_FATAL_FAILURE(closeBoxOver(reports));
    EXPECT_TRUE(TempFolder::read(program.file(QStringLiteral("dexil.prt"))).contains("abacus"));

    // Escape is the reports window's Exit: it saves the settings and hides it.
    ASSERT_TRUE(desktop.keys({QStringLiteral("Escape")}));
    EXPECT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Dexil reports")))) << failure();
    EXPECT_TRUE(program.settings().contains(QStringLiteral("RptWidth=")))
        << program.settings().toStdString();
    expectNoRecordChanged();
    EXPECT_TRUE(exitProgram(main_)) << failure();
    expectNoRecordChanged();
}

} // namespace
} // namespace dexil::test
