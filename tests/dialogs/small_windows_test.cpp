/*
 * Checks two small windows through the main window that owns them. The about box is opened twice
 * from the menu, with a resize in between, to show that the positions are worked out anew. The
 * message window is fetched with messageWindow(), which gives the same object until OK unloads it;
 * opening another glossary merely hides it, so its text stays.
 */
#include "dialog_fixture.h"
#include "dialogs/about_box.h"
#include "dialogs/message_window.h"
#include "platform/widgets/twips.h"
#include "qt_printers.h"

#include <QLabel>

using namespace dexil;
using namespace dexil::test;

namespace {

using AboutBoxTest = DialogTest;

// Where a control of the given width in twips sits once centred across the
// about box.
int centredX(const frmAbout& box, int widthTwips)
{
    // The sum is done in twips and only the result is turned into pixels. For cmdOK in the box as
    // first opened, (5385 - 750) / 2 gives about 2317 twips.
    return twipsToPixelsX(box, (box.frame().width() - widthTwips) / 2);
}

TEST_F(AboutBoxTest, HelpAboutShowsTheTitleAndCentresTheTitleContactLineAndOk)
{
    startWith({"abacus"});
    // A QPointer turns null when its box is deleted, so it can still be asked about after OK.
    QPointer<frmAbout> box = openFromMenu<frmAbout>("mnuAbout");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "About Dexil");
    EXPECT_EQ(in<QLabel>(box, "lblTitle")->text(), "Dexil v1.1");
    EXPECT_GT(in<QLabel>(box, "lblTitle")->font().pointSizeF(),
              in<QLabel>(box, "Label1")->font().pointSizeF());
    EXPECT_EQ(in<QLabel>(box, "Label1")->text(),
              "This program automatically creates html pages by using the records in a database "
              "to make an HTML definition list.");
    EXPECT_FALSE(in<QLabel>(box, "Label2")->text().isEmpty());
    EXPECT_EQ(box->frame().width(), 5385);
    EXPECT_EQ(box->frameGeometry().topLeft(),
              QPoint(twipsToPixelsX(*box, 3225), twipsToPixelsY(*box, 2235)));

    const struct {
        const char* name;
        int width;
    } centred[] = {{"cmdOK", 750}, {"Label2", 3765}, {"lblTitle", 3165}};
    for (const auto& control : centred)
        EXPECT_EQ(in<QWidget>(box, control.name)->x(), centredX(*box, control.width))
            << control.name;
    EXPECT_EQ(in<QWidget>(box, "Label1")->x(), twipsToPixelsX(*box, 375)) << "not centred";
    // 2025 differs from the centred place of about 2317 twips, so a button left where it was would
    // be noticed.
    EXPECT_NE(in<QWidget>(box, "cmdOK")->x(), twipsToPixelsX(*box, 2025)) << "moved from design";

    // Each activation centres them again, across the window as it is now.
    box->resize(box->width() + 150, box->height());
    // With an unchanged width the second round of checks would pass on the old positions.
    ASSERT_NE(box->frame().width(), 5385);
    window->activateWindow();
    // Activation comes through the event loop. The main window must have it first, so that opening
    // the box again activates the box anew.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    box = openFromMenu<frmAbout>("mnuAbout");
    ASSERT_TRUE(box);
    EXPECT_EQ(window->findChildren<frmAbout*>().size(), 1);
    for (const auto& control : centred)
        EXPECT_EQ(in<QWidget>(box, control.name)->x(), centredX(*box, control.width))
            << control.name;

    press(box, "cmdOK");
    EXPECT_TRUE(unloaded(box));
}

using MessageWindowTest = DialogTest;

TEST_F(MessageWindowTest, ItShowsATextWithoutBlockingAndOkUnloadsIt)
{
    startWith({"abacus"});
    QPointer<frmMsg> shown = &window->messageWindow();
    EXPECT_EQ(&window->messageWindow(), shown.data()) << "one message window";
    EXPECT_EQ(shown->windowTitle(), "Messages");
    EXPECT_EQ(shown->frameGeometry().topLeft(),
              QPoint(twipsToPixelsX(*shown, 3255), twipsToPixelsY(*shown, 1740)));
    auto* label = in<QLabel>(shown, "lblMsg");
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(192, 192, 192));

    shown->show();
    shown->setOKEnabled(false);
    shown->setMessage("Please wait...");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(shown->message(), "Please wait...");
    EXPECT_FALSE(in<QPushButton>(shown, "cmdOK")->isEnabled());
    EXPECT_FALSE(shown->isModal());
    // The main window stays usable meanwhile.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "abacus");

    shown->setOKEnabled(true);
    press(shown, "cmdOK");
    EXPECT_TRUE(unloaded(shown));
    frmMsg& again = window->messageWindow();
    EXPECT_EQ(again.message(), "") << "loaded afresh";
    EXPECT_TRUE(in<QPushButton>(&again, "cmdOK")->isEnabled());
}

TEST_F(MessageWindowTest, OpeningAGlossaryHidesItAndKeepsItLoaded)
{
    startWith({"abacus"});
    glossary("other.mdb", {"zebra"});
    frmMsg& shown = window->messageWindow();
    shown.show();
    shown.setMessage("Imported 3 records.");
    // The answer is queued before the trigger, which asks for the file.
    files.queueResult(folder.file("other.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    ASSERT_EQ(shownTerm(), "zebra");
    EXPECT_FALSE(shown.isVisible());
    // The same address and text tell hiding from unloading, which would have given a new window
    // with no text.
    EXPECT_EQ(&window->messageWindow(), &shown);
    EXPECT_EQ(shown.message(), "Imported 3 records.");
}

} // namespace
