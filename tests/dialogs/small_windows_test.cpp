/*
 * Checks the about box and the message window, both reached from the running program. Expected
 * places are written in twips and converted through the window under test. The about box centres
 * its controls again each time it is activated. The message window is one object that
 * messageWindow() hands out until OK, Enter or Esc unloads it; the next call makes a fresh one.
 * Its tests follow it through showing, hiding, resizing, the keyboard and an import.
 */
#include "dialog_fixture.h"
#include "dialogs/about_box.h"
#include "dialogs/message_window.h"
#include "platform/widgets/twips.h"
#include "qt_printers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace dexil;
using namespace dexil::test;

namespace {

using AboutBoxTest = DialogTest;

// Where a control of the given width in twips sits once centred across the
// about box.
int centredX(const frmAbout& box, int widthTwips)
{
    // Halves the free space in twips and converts last. For OK that is 5385 - 750 = 4635 twips, so
    // its left edge lies at about 2317.
    return twipsToPixelsX(box, (box.frame().width() - widthTwips) / 2);
}

TEST_F(AboutBoxTest, HelpAboutShowsTheTitleAndCentresTheTitleContactLineAndOk)
{
    startWith({"abacus"});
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

    // Widths in twips, so the expected place does not depend on the width a control really has.
    const struct {
        const char* name;
        int width;
    } centred[] = {{"cmdOK", 750}, {"Label2", 3765}, {"lblTitle", 3165}};
    for (const auto& control : centred)
        EXPECT_EQ(in<QWidget>(box, control.name)->x(), centredX(*box, control.width))
            << control.name;
    EXPECT_EQ(in<QWidget>(box, "Label1")->x(), twipsToPixelsX(*box, 375)) << "not centred";
    // The design puts OK at 2025 twips and centring moves it to about 2317, so this fails if the
    // centring never ran.
    EXPECT_NE(in<QWidget>(box, "cmdOK")->x(), twipsToPixelsX(*box, 2025)) << "moved from design";

    // Each activation centres them again, across the window as it is now.
    box->resize(box->width() + 150, box->height());
    // Without a real change of width the loop below would only repeat the first one.
    ASSERT_NE(box->frame().width(), 5385);
    window->activateWindow();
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
    // This call makes a new window: the text of the unloaded one must not carry over.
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
    // Queued before the trigger, because the open command asks for its file while it runs.
    files.queueResult(folder.file("other.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    ASSERT_EQ(shownTerm(), "zebra");
    EXPECT_FALSE(shown.isVisible());
    // The same address and the kept text show that the window was hidden, not unloaded as OK would
    // do.
    EXPECT_EQ(&window->messageWindow(), &shown);
    EXPECT_EQ(shown.message(), "Imported 3 records.");
}

// A report of `lines` lines, as an import with many terms already in the
// glossary gives it.
QString longReport(int lines)
{
    // Two heading lines, the wide term and the terms numbered from 4 make up the total: for 40
    // lines that is 2 + 1 + 37. The result never has fewer than 3 lines, as the first three are
    // added regardless.
    QStringList text{QStringLiteral("Imported %1 records.").arg(lines),
                     QStringLiteral("Already in the glossary, %1 more records were stored with "
                                    "these terms:")
                         .arg(lines - 2)};
    // One term is a word wider than the window.
    text << QStringLiteral("\"/home/someone/glossaries/imported/from/a/very/long/path.htm\"");
    for (int i = 4; i <= lines; ++i)
        text << QStringLiteral("\"term number %1\"").arg(i);
    return text.join(u'\n');
}

// The window's client area holds `control` whole.
bool inside(const QWidget& control)
{
    // geometry() is relative to the parent, so this holds only for direct children of the window,
    // not for the label inside the scroll area.
    return control.window()->rect().contains(control.geometry());
}

TEST_F(MessageWindowTest, ALongReportIsWholeAndScrollsToItsLastLine)
{
    startWith({"abacus"});
    QPointer<frmMsg> shown = &window->messageWindow();
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const QString report = longReport(40);
    shown->setMessage(report);
    QCoreApplication::processEvents();

    auto* label = in<QLabel>(shown, "lblMsg");
    auto* area = in<QScrollArea>(shown, "scrMsg");
    ASSERT_TRUE(label && area);
    EXPECT_EQ(area->widget(), label);
    EXPECT_EQ(shown->message(), report);
    // The label is as tall as its text: every line is there to scroll to.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // A lower bound that does not rely on the label's own idea of its height: 40 lines need at
    // least 40 line spacings.
    EXPECT_GE(label->height(), 40 * label->fontMetrics().lineSpacing());
    QScrollBar* bar = area->verticalScrollBar();
    // The range is exactly what the viewport cannot show, so the end of the bar is the end of the
    // text, with no blank space past it.
    EXPECT_EQ(bar->maximum(), label->height() - area->viewport()->height());
    bar->setValue(bar->maximum());
    const QPoint lastLine = label->mapTo(area->viewport(), QPoint(0, label->height() - 1));
    EXPECT_TRUE(area->viewport()->rect().contains(lastLine));
    // The wide word is whole, across.
    const int wide = label->fontMetrics().horizontalAdvance(
        QStringLiteral("\"/home/someone/glossaries/imported/from/a/very/long/path.htm\""));
    EXPECT_GE(label->width(), wide);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), label->width() - area->viewport()->width());
    EXPECT_TRUE(inside(*area));
    EXPECT_TRUE(inside(*in<QPushButton>(shown, "cmdOK")));
}

TEST_F(MessageWindowTest, ItsTextAndOkStayInsideAndOkFollowsTheBottomAtEverySize)
{
    startWith({"abacus"});
    QPointer<frmMsg> shown = &window->messageWindow();
    shown->setMessage(longReport(10));
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    auto* ok = in<QPushButton>(shown, "cmdOK");
    auto* area = in<QScrollArea>(shown, "scrMsg");
    ASSERT_TRUE(ok && area);

    // At the designed outer size the frame takes its share: the margins
    // give it up, the text keeps its designed place and height.
    EXPECT_EQ(shown->frameGeometry().size(), twipsRect(*shown, 0, 0, 4920, 1875).size());
    EXPECT_TRUE(inside(*ok));
    EXPECT_EQ(area->geometry().topLeft(), twipsRect(*shown, 375, 300, 0, 0).topLeft());
    EXPECT_EQ(area->height(), twipsRect(*shown, 0, 0, 0, 540).height());
    EXPECT_LE(area->geometry().bottom(), ok->y());
    // With the whole designed size inside the frame, everything sits at its
    // designed place.
    const QSize designed = twipsRect(*shown, 0, 0, 4920, 1875).size();
    // resize() sets the size without the frame, so the client area now has the full designed size.
    shown->resize(designed);
    QCoreApplication::processEvents();
    EXPECT_EQ(ok->geometry(), twipsRect(*shown, 2100, 1275, 765, 390));
    EXPECT_EQ(area->geometry(), twipsRect(*shown, 375, 300, 4215, 540));
    // bottom() is the last pixel row inside the button, so this is one more than the gap. At 96
    // dpi it is 125 - 110 = 15 for a gap of 14 pixels. The loop computes it the same way.
    const int designedBelow = shown->height() - ok->geometry().bottom();

    // Applied in this order to one window. The last entry returns to the designed size, which
    // shows that shrinking leaves no trace in the layout. A size of 1 by 1 is raised to the
    // window's minimum size.
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {
        {"larger", designed + QSize(300, 200)},
        // As much as a title bar takes from the designed outer height.
        {"less a title bar", designed - QSize(0, 30)},
        {"narrower and lower", QSize(designed.width() / 2, designed.height() / 2)},
        {"as small as it goes", QSize(1, 1)},
        {"designed again", designed},
    };
    for (const auto& size : sizes) {
        shown->resize(size.size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(size.name);
        EXPECT_TRUE(inside(*ok)) << "OK at " << ok->x() << "," << ok->y() << " in "
                                 << shown->width() << "x" << shown->height();
        EXPECT_TRUE(inside(*area));
        EXPECT_EQ(ok->size(), twipsRect(*shown, 0, 0, 765, 390).size());
        EXPECT_LE(area->geometry().bottom(), ok->y()) << "the text stays above OK";
        EXPECT_GE(area->height(), QFontMetrics(shown->font()).lineSpacing());
        // OK keeps to the middle, and to the bottom edge while there is room.
        EXPECT_LE(std::abs(ok->geometry().center().x() - shown->width() / 2), 2);
        // Below the designed height the space under OK may shrink, so its exact size is checked
        // only from there up.
        if (shown->height() >= designed.height()) {
            EXPECT_EQ(shown->height() - ok->geometry().bottom(), designedBelow);
        }
    }
    EXPECT_EQ(ok->geometry(), twipsRect(*shown, 2100, 1275, 765, 390));
    EXPECT_EQ(area->geometry(), twipsRect(*shown, 375, 300, 4215, 540));
}

TEST_F(MessageWindowTest, EnterAndEscCloseItAsOkDoesAndNotWhileOkIsDisabled)
{
    startWith({"abacus"});
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        QPointer<frmMsg> shown = &window->messageWindow();
        shown->setOKEnabled(false);
        shown->setMessage("Please wait...");
        shown->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown; }));
        // The key goes where the keyboard is, the window itself when
        // nothing in it has the focus.
        const auto typed = [&] {
            // Looked up on each call, because a disabled button cannot hold the focus and the key
            // then has to go to the window.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == shown ? focus : shown.data(), key.key,
                            key.modifiers);
            QCoreApplication::processEvents();
        };
        typed();
        ASSERT_FALSE(shown.isNull()) << "nothing while OK is disabled";
        EXPECT_TRUE(shown->isVisible());

        shown->setMessage("Imported 3 records.");
        shown->setOKEnabled(true);
        typed();
        EXPECT_TRUE(unloaded(shown));
    }
}

TEST_F(MessageWindowTest, AfterAnImportItHasTheKeyboardAndEnterClosesIt)
{
    startWith({"abacus"});
    window->activateWindow();
    // The main window has the keyboard first, so it is the import that has to hand it over.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    files.queueResult(folder.write("list.htm", "<DL><DT>Term<DD>Its text\r\n</DL>\r\n"));
    window->importDefinitionList();
    // findChild only looks; messageWindow() would make the window if the import had not.
    QPointer<frmMsg> shown = window->findChild<frmMsg*>("frmMsg");
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->message(), "Imported 1 records.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown; }));
    // With the focus on OK, Enter can be sent to whatever has the focus, as a user's key would be.
    EXPECT_EQ(QApplication::focusWidget(), in<QPushButton>(shown, "cmdOK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(unloaded(shown));
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
}

} // namespace
