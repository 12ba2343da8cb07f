#pragma once

// A window system of its own for tests that drive the real `dexil` program
// as a user does, from the keyboard: Xvfb on a free display, openbox as the
// window manager, xdotool to type and to find windows, xwininfo and xprop to
// read where a window is. Everything a session starts ends with it (and
// with the test program, should that die first).
//
// Use, in a GoogleTest case:
//
//   DesktopSession desktop;                    // Xvfb + openbox
//   ASSERT_TRUE(desktop.ready()) << desktop.error();
//   ProgramCopy program;                       // dexil, template, help file
//   program.writeSettings("[Misc]\nLastFilename=" + program.file("terms.mdb") + "\n");
//   ASSERT_TRUE(desktop.startDexil(program.path())) << desktop.error();
//
//   const WindowId main = desktop.waitForWindow(startsWith("Dexil v1.1: "));
//   ASSERT_TRUE(desktop.waitUntilActive(main)) << desktop.error();
//   desktop.keys({"alt+f", "n"});              // File > New
//   const WindowId create = desktop.waitForWindow(titled("Create new database file"));
//   ASSERT_TRUE(desktop.waitUntilActive(create));
//   desktop.type("gloss");                     // to the window with the focus
//   desktop.keys({"Return"});
//
//   std::optional<WindowFrame> frame = desktop.frame(main);   // outer and inner
//   desktop.keys({"alt+f", "x"});              // File > Exit ...
//   desktop.waitUntilActive(desktop.waitForWindow(titled("Dexil v1.1")));
//   desktop.keys({"y"});                       // ... Yes
//   EXPECT_EQ(desktop.waitForDexilEnd(), 0);
//
// Rules that keep such tests steady: wait for a window (waitForWindow) and
// for it to have the focus (waitUntilActive) before typing to it, since keys
// go to whichever window has the focus; wait for a result (a window, a file,
// a frame) rather than sleeping. Window names are POSIX extended regular
// expressions matched without regard to case; titled() and startsWith()
// make them from plain text. Every wait gives up after its timeout, and
// error() then says what was waited for.
//
// dexil_desktop.h builds a fixture on this (a glossary of its own, start,
// answer a message box, File > Exit). A new test program goes into the list
// in tests/desktop/CMakeLists.txt, which gives it the `desktop` label:
// `ctest --test-dir build -L desktop` runs them all.

#include "qt_printers.h"
#include "temp_folder.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace dexil::test {

// An X window as xdotool names it (a decimal number); empty for none.
using WindowId = QString;

// Waits give up after this long: generous, for a machine loaded by a
// parallel build and tests, and for sanitizer builds.
inline constexpr int DesktopTimeoutMs = 60000;

// A pattern for the window whose name is exactly `title`.
QString titled(const QString& title);
// A pattern for the windows whose name begins with `text`.
QString startsWith(const QString& text);

// Where a window is on the screen, in pixels: its outer frame, the window
// manager's border included, and its inner (client) area.
struct WindowFrame {
    QRect outer;
    QRect inner;
    bool operator==(const WindowFrame&) const = default;
};
void PrintTo(const WindowFrame& frame, std::ostream* out);

// A program folder of its own: the dexil program, its template glossary and
// its help file (hard links to the built ones where possible). The program
// takes the folder of its executable as its program folder, so dexil.ini,
// the print file and new glossaries land here.
class ProgramCopy {
public:
    ProgramCopy();

    QString path() const { return folder_.path(); }
    QString file(const QString& name) const { return folder_.file(name); }
    // Writes dexil.ini; the program reads it at start-up.
    void writeSettings(const QString& text) const;
    QString settings() const;

private:
    TempFolder folder_;
};

class DesktopSession {
public:
    // Starts Xvfb with a screen of the given size and openbox on it.
    explicit DesktopSession(QSize screen = QSize(1280, 1024));
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ready() const { return ready_; }
    // What went wrong last: a failed start, a wait that timed out.
    const QString& error() const { return error_; }
    // The X display, such as ":3".
    const QString& display() const { return display_; }

    // Starts the dexil program of `folder` there, with that folder as its
    // current directory, on the X display, with the variables of `extra`
    // (such as LANG and LC_ALL) added to its environment. One program at a
    // time.
    bool startDexil(const QString& folder, const QProcessEnvironment& extra = {});
    bool dexilRunning() const;
    // Waits for the program to end by itself: its exit code, or nothing
    // when it crashed or was still running after the timeout (it is then
    // ended).
    std::optional<int> waitForDexilEnd(int timeoutMs = DesktopTimeoutMs);
    // What the program wrote to its standard output and error so far.
    QString dexilOutput() const;

    // The first shown window whose name matches `pattern`, once there is
    // one; empty after the timeout.
    WindowId waitForWindow(const QString& pattern, int timeoutMs = DesktopTimeoutMs);
    // True once no shown window's name matches `pattern`.
    bool waitForNoWindow(const QString& pattern, int timeoutMs = DesktopTimeoutMs);
    // The window with the focus, as the window manager tells it.
    WindowId activeWindow();
    QString windowName(const WindowId& window);
    // True once `window` has the focus.
    bool waitUntilActive(const WindowId& window, int timeoutMs = DesktopTimeoutMs);

    std::optional<WindowFrame> frame(const WindowId& window);
    // True once the window's frame passes `test`; the frame last seen is
    // kept in `seen` when given.
    bool waitForFrame(const WindowId& window, const std::function<bool(const WindowFrame&)>& test,
                      int timeoutMs = DesktopTimeoutMs, WindowFrame* seen = nullptr);
    // As the user drags the border: the inner area gets this size.
    bool resizeInner(const WindowId& window, QSize size);
    // As the user drags the title bar: the inner area's corner goes here.
    bool moveInner(const WindowId& window, QPoint corner);

    // Keys to the window with the focus, one after another, in xdotool's
    // names: "Return", "Escape", "alt+f", "ctrl+a", "BackSpace", "Down".
    bool keys(const QStringList& names);
    // Text typed to the window with the focus.
    bool type(const QString& text);

    // Polls `done` until it is true (a file written, say); false when the
    // time is up first.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = DesktopTimeoutMs);

    // Runs an X tool on this display; its standard output, or nothing when
    // it failed.
    std::optional<QString> runTool(const QString& program, const QStringList& arguments,
                                   int timeoutMs = 10000);

private:
    bool startServer(QSize screen);
    bool startWindowManager();
    QProcessEnvironment environment() const;
    std::unique_ptr<QProcess> spawn(const QString& program, const QStringList& arguments);
    QStringList windowsNamed(const QString& pattern);
    void fail(const QString& text);
    QString dexilLog() const;

    TempFolder home_;
    QString display_;
    QString error_;
    bool ready_ = false;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> dexil_;
};

} // namespace dexil::test
