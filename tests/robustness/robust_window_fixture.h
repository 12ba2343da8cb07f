#pragma once

#include "main_window_fixture.h"
#include "print/reports_window.h"
#include "publish/publish_dialog.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

namespace dexil::test {

// The main window over fakes, with the commands these tests run through its
// menus and dialogs as the user does.
class RobustWindowTest : public MainWindowTest {
protected:
    void menu(const char* action) { window->findChild<QAction*>(action)->trigger(); }

    // File > Open, picking `path` in the Open dialog.
    void openWithTheMenu(const QString& path)
    {
        files.queueResult(path);
        menu("mnuOpen");
    }

    // File > Publish HTML... into `name` (against the program folder),
    // pressing OK; the dialog is closed afterwards whether or not it wrote.
    void publishWithTheDialog(const QString& name)
    {
        menu("mnuPublish");
        QPointer<frmPublish> dialog = window->findChild<frmPublish*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        dialog->findChild<QLineEdit*>("txtPubFilename")->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        if (dialog)
            dialog->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }

    // File > Reports, then Print All into the print file `name`.
    void printAllToFile(const QString& name)
    {
        app.settings.PrintToFile = 1;
        app.settings.PrintFilename = name;
        menu("mnuReports");
        auto* reports = window->findChild<frmTPReports*>();
        ASSERT_NE(reports, nullptr);
        // The offscreen platform does not always hand activation to a window
        // shown again, so its activation steps are run here once it is shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(reports));
        reports->formActivate();
        QTest::mouseClick(reports->findChild<QPushButton*>("cmdAll"), Qt::LeftButton);
        reports->close();
    }

    QString lastMessage() const
    {
        return messages.messages().empty() ? QString() : messages.messages().back().text;
    }
};

} // namespace dexil::test
