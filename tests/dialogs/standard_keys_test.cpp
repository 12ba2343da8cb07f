/*
 * Presses the standard keys and reads their effect from the fakes for files, printer, messages and
 * help. The first test presses its keys in one session, so its counts carry over from key to key,
 * and Ctrl+Q comes last because a Yes ends the program. The second test presses F1 in the main
 * window and then in five others, opened and closed in turn.
 */
#include "dialog_fixture.h"
#include "dialogs/about_box.h"
#include "dialogs/create_dialog.h"
#include "dialogs/prefs_dialog.h"
#include "print/reports_window.h"
#include "publish/publish_dialog.h"

#include <QApplication>
#include <algorithm>
#include <functional>

using namespace dexil;
using namespace dexil::test;

namespace {

// The standard keys beside the designed access keys, pressed in the main
// window as the user presses them.
class StandardKeysTest : public DialogTest {
protected:
    // This name hides the press(dialog, control) used in other dialog tests, so that one cannot be
    // called here by its plain name.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // A key goes to the widget with the focus, as from a keyboard; the active window gets it
        // if there is none.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, modifiers);
    }
};

TEST_F(StandardKeysTest, CtrlOOpensCtrlPPrintsCtrlQAsksBeforeItExitsAndCtrlFIsFree)
{
    startWith({"abacus", "bezel"});
    find<QLineEdit>("txtSDesc")->setFocus(Qt::OtherFocusReason);

    // The cancelled choice leaves the glossary as it is, so abacus is still the record that Ctrl+P
    // prints.
    files.queueCancel();
    press(Qt::Key_O);
    ASSERT_EQ(files.calls().size(), 1u) << "File > Open";
    EXPECT_EQ(files.calls()[0].filter, "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*");

    press(Qt::Key_P);
    EXPECT_EQ(printer.endedJobs(), 1) << "Print";
    const std::vector<QString> printed = printer.texts();
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("      Term: abacus"));
    })) << "the record shown";

    // Ctrl+F is kept for a Find: today it does nothing at all.
    auto* term = find<QLineEdit>("txtSDesc");
    term->setFocus(Qt::OtherFocusReason);
    // Counted here, so that messages from the earlier keys do not matter.
    const std::size_t before = messages.messages().size();
    press(Qt::Key_F);
    EXPECT_EQ(QApplication::focusWidget(), term);
    EXPECT_EQ(term->text(), "abacus");
    EXPECT_EQ(files.calls().size(), 1u);
    EXPECT_TRUE(help.calls().empty());
    EXPECT_EQ(messages.messages().size(), before);
    EXPECT_EQ(printer.endedJobs(), 1);

    press(Qt::Key_Q);
    ASSERT_EQ(messages.messages().size(), before + 1);
    EXPECT_EQ(messages.messages().back().kind, FakeMessageService::Kind::Question);
    EXPECT_EQ(messages.messages().back().text, "Do you really want to exit?");
    EXPECT_FALSE(ended) << "answered No";
    // Without a queued answer the question above was taken as No; this one lets the second Ctrl+Q
    // end the program.
    messages.queueAnswer(Answer::Yes);
    press(Qt::Key_Q);
    EXPECT_TRUE(ended);
}

// F1 shows the help on the window it is pressed in.
TEST_F(StandardKeysTest, F1ShowsTheHelpTopicOfTheActiveWindow)
{
    startWith({"abacus"});
    find<QLineEdit>("txtSDesc")->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_F1, Qt::NoModifier);
    ASSERT_EQ(help.calls(), std::vector<QString>{"topic:main-window"});

    const struct {
        const char* menu;
        std::function<QWidget*()> open;
        const char* topic;
    } windows[] = {
        {"mnuPrefs", [this] { return openFromMenu<frmPrefs>("mnuPrefs"); }, "topic:preferences"},
        {"mnuPublish", [this] { return openFromMenu<frmPublish>("mnuPublish"); },
         "topic:publishing"},
        {"mnuReports", [this] { return openFromMenu<frmTPReports>("mnuReports"); },
         "topic:printing"},
        {"mnuCreate", [this] { return openFromMenu<frmCreate>("mnuCreate"); },
         "topic:new-glossary"},
        {"mnuAbout", [this] { return openFromMenu<frmAbout>("mnuAbout"); }, "topic:about"},
    };
    for (const auto& shown : windows) {
        QWidget* opened = shown.open();
        ASSERT_NE(opened, nullptr) << shown.menu;
        press(Qt::Key_F1, Qt::NoModifier);
        EXPECT_EQ(help.calls().back(), shown.topic) << shown.menu;
        opened->close();
    }
    // One call from the main window and one from each of the five others make 6, so no press was
    // answered twice.
    EXPECT_EQ(help.calls().size(), 1u + std::size(windows));
}

} // namespace
