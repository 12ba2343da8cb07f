#pragma once

#include "main_window_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace dexil::test {

// A main window over fakes, from whose menus the dialogs are opened.
class DialogTest : public MainWindowTest {
protected:
    // Runs a menu command of the main window and returns the window of type
    // D it opened, once that window is the active one.
    template <typename D> D* openFromMenu(const char* action)
    {
        window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        D* opened = nullptr;
        for (D* candidate : window->findChildren<D*>()) {
            if (candidate->isVisible())
                opened = candidate;
        }
        EXPECT_NE(opened, nullptr) << action;
        if (opened) {
            EXPECT_TRUE(QTest::qWaitFor([opened] {
                return QApplication::activeWindow() == opened;
            })) << action;
        }
        return opened;
    }

    template <typename W> static W* in(QWidget* dialog, const char* name)
    {
        W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void press(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(in<QPushButton>(dialog, button), Qt::LeftButton);
    }
    // True once the window was closed and unloaded.
    template <typename W> static bool unloaded(const QPointer<W>& dialog)
    {
        return QTest::qWaitFor([&dialog] { return dialog.isNull(); });
    }

    // Picks an entry of a combo box's list with the mouse, as the user does.
    static void pick(QComboBox* box, const QString& entry)
    {
        const int row = box->findText(entry, Qt::MatchExactly);
        ASSERT_GE(row, 0) << entry.toStdString();
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QRect place = list->visualRect(box->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));
    }
};

} // namespace dexil::test
