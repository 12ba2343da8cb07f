#pragma once

// The dexil program in a window system of its own (desktop_session.h), with
// a program folder and a glossary of its own, and the steps most desktop
// tests share: start it, answer a message box, leave it with File > Exit.
//
//   class MyTest : public DexilDesktopTest {};
//   TEST_F(MyTest, Something)
//   {
//       useGlossary({{.shortDesc = "abacus", .note830 = "A frame with beads."}});
//       const WindowId main = start();
//       ASSERT_FALSE(main.isEmpty()) << failure();
//       ...
//       ASSERT_TRUE(exitProgram()) << failure();
//   }

#include "desktop_session.h"
#include "glossary_fixture.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace dexil::test {

// Window names of the program.
inline const QString MainWindowName = QStringLiteral("Dexil v1.1: ");
// Message boxes carry the program's title alone.
inline const QString MessageBoxName = QStringLiteral("Dexil v1.1");

class DexilDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(desktop.ready()) << desktop.error().toStdString(); }

    // Makes the glossary terms.mdb in the program folder and names it in
    // dexil.ini (with `settings`, more lines of that file), so that the
    // program opens it at start-up.
    void useGlossary(const std::vector<RawRecord>& records, const QString& settings = {})
    {
        glossary_ = program.file(QStringLiteral("terms.mdb"));
        makeGlossary(glossary_, records);
        program.writeSettings(settings + QStringLiteral("\n[Misc]\nLastFilename=") + glossary_ +
                              u'\n');
    }

    // Every stored record, each field quoted, to compare before and after.
    QString records() const
    {
        return querySql(glossary_,
                        QStringLiteral("SELECT group_concat(quote(ShortDesc) || ',' || "
                                       "quote(Note830) || ',' || quote(Log) || ',' || "
                                       "quote(category) || ',' || quote(subcategory) || ',' || "
                                       "quote(PubFlag) || ',' || quote(NewFlag) || ',' || "
                                       "quote(EntryDate) || ',' || quote(ExpireDate), char(10)) "
                                       "FROM (SELECT * FROM TPNote ORDER BY rowid)"));
    }

    // Starts the program (with the variables of `extra` in its
    // environment) and waits for its main window to have the focus; empty
    // when it did not come.
    WindowId start(const QProcessEnvironment& extra = {})
    {
        if (!desktop.startDexil(program.path(), extra))
            return {};
        const WindowId main = desktop.waitForWindow(startsWith(MainWindowName));
        return desktop.waitUntilActive(main) ? main : WindowId();
    }

    // Opens a window with keys and waits for it to have the focus.
    WindowId open(const QStringList& keys, const QString& name)
    {
        if (!desktop.keys(keys))
            return {};
        const WindowId window = desktop.waitForWindow(titled(name));
        return desktop.waitUntilActive(window) ? window : WindowId();
    }

    // Waits for a message box to have the focus, answers it with `key` and
    // waits for it to close.
    bool answerBox(const QString& key)
    {
        const WindowId box = desktop.waitForWindow(titled(MessageBoxName));
        return desktop.waitUntilActive(box) && desktop.keys({key}) &&
               desktop.waitForNoWindow(titled(MessageBoxName));
    }

    // File > Exit, Yes to "Do you really want to exit?", from the keyboard;
    // true once the program has ended well.
    bool exitProgram(const WindowId& main)
    {
        return desktop.waitUntilActive(main) && desktop.keys({QStringLiteral("alt+f")}) &&
               desktop.keys({QStringLiteral("x")}) && answerBox(QStringLiteral("y")) &&
               desktop.waitForDexilEnd() == 0;
    }

    // What went wrong, with what the program said, for a failed check.
    std::string failure() const
    {
        return (desktop.error() + QStringLiteral("\nprogram output:\n") + desktop.dexilOutput())
            .toStdString();
    }

    DesktopSession desktop;
    ProgramCopy program;

private:
    QString glossary_;
};

} // namespace dexil::test
