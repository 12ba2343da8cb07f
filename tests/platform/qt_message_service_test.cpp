#include "modal_watch.h"
#include "platform/widgets/qt_message_service.h"
#include "qt_printers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace dexil {
namespace {

// What a box looked like while it was open.
struct SeenBox {
    QString title;
    QString text;
    QWidget* parent = nullptr;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Waits for the modal box that `show` opens, records it, lets `answer` close
// it, and fails the test if no box appears.
SeenBox whileBoxIsOpen(const std::function<void()>& show,
                       const std::function<void(QMessageBox&)>& answer)
{
    SeenBox seen;
    const bool found = test::whileModalIsOpen<QMessageBox>(show, [&](QMessageBox& box) {
        seen.title = box.windowTitle();
        seen.text = box.text();
        seen.parent = box.parentWidget();
        seen.buttons = box.standardButtons();
        seen.defaultButton = box.standardButton(box.defaultButton());
        answer(box);
    });
    EXPECT_TRUE(found) << "no message box was shown";
    return seen;
}

TEST(QtMessageService, ShowsInformationWithTheProgramsTitleOverItsWindow)
{
    QWidget window;
    QtMessageService messages(&window, QStringLiteral("Dexil v1.1"));
    const SeenBox seen =
        whileBoxIsOpen([&] { messages.information("Saved."); },
                       [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.title, "Dexil v1.1");
    EXPECT_EQ(seen.text, "Saved.");
    EXPECT_EQ(seen.parent, &window);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(QtMessageService, AsksYesOrNoWithNoAsTheDefault)
{
    QWidget window;
    int titleAsked = 0;
    QtMessageService messages(&window, [&] {
        ++titleAsked;
        return QStringLiteral("Dexil - glossary.mdb");
    });

    struct Press {
        const char* description;
        std::function<void(QMessageBox&)> press;
        Answer expected;
    };
    const Press presses[] = {
        {"Yes clicked", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); },
         Answer::Yes},
        {"No clicked", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, Answer::No},
        {"Enter pressed", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
         Answer::No},
        {"Escape pressed", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         Answer::No},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.description);
        Answer answer = p.expected == Answer::Yes ? Answer::No : Answer::Yes;
        const SeenBox seen =
            whileBoxIsOpen([&] { answer = messages.question("Exit Dexil?"); }, p.press);
        EXPECT_EQ(answer, p.expected);
        EXPECT_EQ(seen.title, "Dexil - glossary.mdb");
        EXPECT_EQ(seen.text, "Exit Dexil?");
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(titleAsked, 4) << "the title is asked for at each message";
}

TEST(QtMessageService, ForgetsAWindowThatIsGone)
{
    auto window = std::make_unique<QWidget>();
    QtMessageService messages(window.get(), QStringLiteral("Dexil v1.1"));
    window.reset();
    const SeenBox seen =
        whileBoxIsOpen([&] { messages.information("Still here."); },
                       [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(seen.text, "Still here.");
}

// A main window and a dialog over it with two boxes to type in, the second
// holding the focus: the user is at work in the dialog.
struct DialogAtWork {
    DialogAtWork()
    {
        main.resize(400, 300);
        main.show();
        first->move(10, 10);
        second->move(10, 50);
        dialog.show();
        dialog.activateWindow();
        second->setFocus(Qt::OtherFocusReason);
    }
    bool atWork()
    {
        return QTest::qWaitFor([this] {
            return QApplication::activeWindow() == &dialog && QApplication::focusWidget() == second;
        });
    }

    QWidget main;
    QDialog dialog{&main};
    QLineEdit* first = new QLineEdit(&dialog);
    QLineEdit* second = new QLineEdit(&dialog);
};

const struct BoxKind {
    const char* description;
    std::function<void(MessageService&)> show;
} boxKinds[] = {
    {"information", [](MessageService& messages) { messages.information("Done."); }},
    {"question", [](MessageService& messages) { messages.question("Replace it?"); }},
};

// The box is the dialog's, not the main window's, so it stays above the
// dialog; once it closes the dialog has the keyboard again, in the box
// that had it, and what the user types next goes there.
TEST(QtMessageService, ABoxBelongsToTheWindowThatRaisedItAndGivesItTheFocusBack)
{
    for (const BoxKind& kind : boxKinds) {
        SCOPED_TRACE(kind.description);
        DialogAtWork work;
        ASSERT_TRUE(work.atWork());
        QtMessageService messages(&work.main, QStringLiteral("Dexil v1.1"));
        const SeenBox seen = whileBoxIsOpen(
            [&] { kind.show(messages); }, [](QMessageBox& box) { box.buttons().first()->click(); });
        EXPECT_EQ(seen.parent, &work.dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &work.dialog; }))
            << "active: "
            << (QApplication::activeWindow()
                    ? QApplication::activeWindow()->metaObject()->className()
                    : "none");
        ASSERT_EQ(QApplication::focusWidget(), work.second);
        QTest::keyClicks(QApplication::focusWidget(), "gloss");
        EXPECT_EQ(work.second->text(), "gloss");
        EXPECT_EQ(work.first->text(), "");
    }
}

// A dialog that has just closed (its OK already done) hands its box to the
// window it belongs to, which then has the focus.
TEST(QtMessageService, AWindowThatHasClosedHandsItsBoxToTheWindowBelow)
{
    DialogAtWork work;
    ASSERT_TRUE(work.atWork());
    work.dialog.hide();
    QtMessageService messages(nullptr, QStringLiteral("Dexil v1.1"));
    const SeenBox seen =
        whileBoxIsOpen([&] { messages.information("Done creating file gloss"); },
                       [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.parent, &work.main);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &work.main; }));
}

} // namespace
} // namespace dexil
