#include "modal_watch.h"
#include "platform/widgets/qt_message_service.h"
#include "qt_printers.h"

#include <QApplication>
#include <QElapsedTimer>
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

} // namespace
} // namespace dexil
