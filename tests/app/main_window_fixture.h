#pragma once

#include "app/main_window.h"
#include "fake_clock.h"
#include "fake_file_dialog.h"
#include "fake_help_service.h"
#include "fake_message_service.h"
#include "fake_printer.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/record_model.h"
#include "session/session.h"
#include "temp_folder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace dexil::test {

// A main window over fake services, in a scratch folder that is both the
// folder the program starts in and its program folder.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    ~MainWindowTest() override
    {
        window.reset();
        QDir::setCurrent(previousFolder);
        QLocale::setDefault(QLocale::system());
    }

    QString glossary(const QString& name, const std::vector<QString>& terms)
    {
        const QString path = folder.file(name);
        makeGlossary(path, terms);
        return path;
    }
    void settingsFile(const QByteArray& text) { folder.write(QStringLiteral("dexil.ini"), text); }
    void lastFilename(const QString& name)
    {
        settingsFile("[Misc]\nLastFilename=" + name.toUtf8() + "\n");
    }

    // Builds the window and runs its start-up and first activation.
    bool start()
    {
        window = std::make_unique<frmTPNote>(app);
        QObject::connect(window.get(), &frmTPNote::programEnded, [this] { ended = true; });
        const bool running = window->formLoad();
        if (running) {
            window->show();
            window->activateWindow();
            // Becoming the active window runs the activation steps.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return running;
    }
    // Ends the window and closes its glossary, with fresh fake message boxes
    // and file dialog: the next case of a table starts as the first did.
    void closeWindow()
    {
        window.reset();
        closeDb(app.noteSet, app.noteTable, app.currentDb);
        messages = FakeMessageService();
        files = FakeFileDialog();
        ended = false;
    }
    // Opens `terms` as the glossary named by the settings and starts.
    void startWith(const std::vector<QString>& terms)
    {
        glossary(QStringLiteral("terms.mdb"), terms);
        lastFilename(QStringLiteral("terms.mdb"));
        ASSERT_TRUE(start());
    }

    // Opens a glossary of the given rows as the one the settings name, and starts.
    void startWithRows(const std::vector<RawRecord>& rows)
    {
        makeGlossary(folder.file("terms.mdb"), rows);
        lastFilename(QStringLiteral("terms.mdb"));
        ASSERT_TRUE(start());
    }

    template <typename W> W* find(const char* name) const
    {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    QString text(const char* box) const
    {
        if (auto* line = window->findChild<QLineEdit*>(QString::fromLatin1(box)))
            return line->text();
        if (auto* lines = window->findChild<QPlainTextEdit*>(QString::fromLatin1(box)))
            return lines->toPlainText();
        return find<QLabel>(box)->text();
    }
    void type(const char* box, const QString& value)
    {
        if (auto* line = window->findChild<QLineEdit*>(QString::fromLatin1(box)))
            line->setText(value);
        else
            find<QPlainTextEdit>(box)->setPlainText(value);
    }
    // Types into a one-line box as the user does, key by key over its whole
    // text (an empty value deletes it), without moving the focus.
    void typeKeys(const char* box, const QString& value)
    {
        auto* line = find<QLineEdit>(box);
        line->selectAll();
        if (value.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            QTest::keyClicks(line, value);
        EXPECT_EQ(line->text(), value) << box;
    }
    QString shownTerm() const { return text("txtSDesc"); }
    QString db(const QString& sql) const { return querySql(folder.file("terms.mdb"), sql); }
    std::vector<QString> messageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& m : messages.messages())
            texts.push_back(m.text);
        return texts;
    }

    TempFolder folder;
    QString previousFolder;
    FakeMessageService messages;
    FakeFileDialog files;
    FakeHelpService help;
    FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    FakePrinter printer;
    Session app{{messages, files, help, clock, printer}, folder.path()};
    std::unique_ptr<frmTPNote> window;
    bool ended = false;
};

} // namespace dexil::test
