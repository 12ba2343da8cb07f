/*
 * Runs the program on a virtual X display and drives it as a user would. The constructor starts
 * Xvfb and then openbox on the display that Xvfb names, and startDexil puts the program there.
 * Windows are found, typed into and measured by short-lived tools such as xdotool, started through
 * runTool. Changes are not announced to this code, so the waiting methods poll with waitUntil.
 * Methods report failure by a false or empty result, and many also leave a text through fail,
 * which keeps only the latest.
 */
#include "desktop_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace dexil::test {

namespace {

// Pause between two checks of a condition, in milliseconds.
constexpr int PollMs = 20;
// Longest wait for a child to start, or to end after being told to.
constexpr int EndMs = 5000;

// Every child ends when the test program does, even one that crashed.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Asks a child to end, and makes it if it does not.
void end(std::unique_ptr<QProcess>& process)
{
    // An empty pointer is fine, so this can be called for a child that never started or has
    // already been ended.
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // A child that ignores the request costs up to two waits, 10 seconds in all.
        if (!process->waitForFinished(EndMs)) {
            process->kill();
            process->waitForFinished(EndMs);
        }
    }
    process.reset();
}

// The built program folder's file `name` as `target`: a hard link where the
// file system allows one, a copy elsewhere.
void placeFile(const QString& name, const QString& target)
{
    const QString source = QStringLiteral(DEXIL_PROGRAM_DIR "/") + name;
    // Fails across file systems, for instance, and then the copy below takes over. A hard link is
    // the same file under a second name, so a write in place through it would change the built
    // file too.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot place " + name.toStdString() + " in the program copy");
}

std::optional<int> number(const QString& text)
{
    // toInt gives 0 for text that is no number, and 0 can be a real value, such as display 0; only
    // the flag tells them apart. Trimming takes off the line end that tools print.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Matches the whole title and not just its start: "a.b" becomes ^a\.b$, which finds neither "a.b -
// x" nor "axb".
QString titled(const QString& title)
{
    return startsWith(title) + u'$';
}

QString startsWith(const QString& text)
{
    // The characters that mean something in an extended regular expression.
    static const QString special = QStringLiteral(".[]()*+?{}|^$\\");
    QString pattern = QStringLiteral("^");
    for (const QChar c : text) {
        // Without the backslash a title such as "Save (1)" would be read as a group and not match
        // its own brackets; it becomes ^Save \(1\).
        if (special.contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

void PrintTo(const WindowFrame& frame, std::ostream* out)
{
    const auto rect = [out](const QRect& r) {
        *out << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    };
    *out << "outer ";
    rect(frame.outer);
    *out << ", inner ";
    rect(frame.inner);
}

ProgramCopy::ProgramCopy()
{
    // What the program is given to run beside; a file that cannot be placed throws out of the
    // constructor.
    for (const char* name : {"dexil", "dx-tpl.mdb", "dexil.hlp"})
        placeFile(QString::fromLatin1(name), folder_.file(QString::fromLatin1(name)));
}

void ProgramCopy::writeSettings(const QString& text) const
{
    folder_.write(QStringLiteral("dexil.ini"), text.toUtf8());
}

QString ProgramCopy::settings() const
{
    return QString::fromUtf8(TempFolder::read(file(QStringLiteral("dexil.ini"))));
}

DesktopSession::DesktopSession(QSize screen)
{
    QDir(home_.path()).mkpath(QStringLiteral("runtime"));
    // The runtime folder has to be open to its owner alone, as the XDG rules for XDG_RUNTIME_DIR
    // demand.
    QFile::setPermissions(home_.file(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The order is needed: the window manager connects to the display that startServer stores. If
    // the server fails, the window manager is not tried and the error text stays that of the
    // server.
    ready_ = startServer(screen) && startWindowManager();
}

DesktopSession::~DesktopSession()
{
    // Clients end before the server, which would otherwise cut their connection while they still
    // run.
    end(dexil_);
    end(windowManager_);
    end(server_);
}

QProcessEnvironment DesktopSession::environment() const
{
    // Starts from the test's own environment, so that PATH still leads to the tools; the lines
    // below replace what would tie a child to the user's desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // A home of its own: no user's settings or desktop session.
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.file(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.file(QStringLiteral("runtime")));
    // No session bus: a program that finds none would try to start one for
    // the X display (and libdbus leaks in that attempt).
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // The user's X credentials belong to another display, and a Wayland address would let a
    // toolkit open its windows there instead of on Xvfb.
    environment.remove(QStringLiteral("XAUTHORITY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

std::unique_ptr<QProcess> DesktopSession::spawn(const QString& program,
                                                const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    // The modifier runs in the child between fork and exec, where only async-signal-safe calls are
    // allowed. The setting survives an ordinary exec, and Linux ties it to the thread that started
    // the child, not to the whole process.
    process->setChildProcessModifier(endWithTheTest);
    // Named after the program without its folder, as in "Xvfb.log", where the failure texts below
    // look for it.
    process->setStandardErrorFile(
        home_.file(QFileInfo(program).fileName() + QStringLiteral(".log")));
    process->start(program, arguments);
    // Tells only that the program was executed, not that it is ready for use; each caller waits
    // for a sign of its own.
    if (!process->waitForStarted(EndMs)) {
        fail(program + QStringLiteral(" did not start: ") + process->errorString());
        return nullptr;
    }
    return process;
}

bool DesktopSession::startServer(QSize screen)
{
    // -displayfd picks a free display and writes its number to the given
    // descriptor once the server takes clients: here its standard output.
    const QStringList arguments = {
        QStringLiteral("-displayfd"),
        QStringLiteral("1"),
        QStringLiteral("-screen"),
        QStringLiteral("0"),
        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
        QStringLiteral("-nolisten"),
        QStringLiteral("tcp"),
    };
    server_ = spawn(QStringLiteral("Xvfb"), arguments);
    if (!server_)
        return false;
    QByteArray told;
    QElapsedTimer waited;
    waited.start();
    // The number may arrive in pieces, and only the line end shows that it is complete: "10"
    // followed by "7\n" must not be taken for display 10. The loop also ends when time runs out or
    // the server stops.
    while (!told.contains('\n') && waited.elapsed() < DesktopTimeoutMs &&
           server_->state() == QProcess::Running) {
        // Waits at most 200 ms at a time, so that the other two conditions are looked at again.
        server_->waitForReadyRead(PollMs * 10);
        told += server_->readAllStandardOutput();
    }
    const std::optional<int> displayNumber = number(QString::fromLatin1(told));
    if (!displayNumber) {
        fail(QStringLiteral("Xvfb gave no display: ") +
             QString::fromLocal8Bit(TempFolder::read(home_.file(QStringLiteral("Xvfb.log")))));
        return false;
    }
    // "99\n" becomes ":99", the form DISPLAY takes; from here on environment() passes it to every
    // child.
    display_ = QStringLiteral(":%1").arg(*displayNumber);
    return true;
}

bool DesktopSession::startWindowManager()
{
    windowManager_ = spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_)
        return false;
    // A window manager that runs names its check window on the root.
    const bool running = waitUntil(
        [this] {
            // xprop succeeds even when the root window lacks the property, so its text is searched
            // for a window id instead of relying on the exit code.
            const std::optional<QString> check = runTool(
                QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                          QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return check && check->contains(QStringLiteral("window id"));
        },
        DesktopTimeoutMs);
    // The text tells a window manager that runs but did not show itself from one that ended, and
    // adds both logs.
    if (!running)
        fail(QStringLiteral("openbox did not start on %1 (%2): ")
                 .arg(display_,
                      windowManager_->state() == QProcess::Running
                          ? QStringLiteral("running")
                          : QStringLiteral("ended with %1").arg(windowManager_->exitCode())) +
             QString::fromLocal8Bit(TempFolder::read(home_.file(QStringLiteral("openbox.log")))) +
             QString::fromLocal8Bit(TempFolder::read(home_.file(QStringLiteral("Xvfb.log")))));
    return running;
}

bool DesktopSession::startDexil(const QString& folder, const QProcessEnvironment& extra)
{
    if (!ready_)
        return false;
    // One program at a time: an earlier one is ended before its log is removed and the new one
    // starts.
    end(dexil_);
    // Kept local until the start has succeeded, so after a failure dexil_ is empty and
    // dexilRunning() says false.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Inserted after the session's own values, so the caller's win, as with LANG for a test under
    // another locale.
    env.insert(extra);
    // In a sanitizer build: libxkbcommon-x11, which the xcb platform loads,
    // hands strndup a name that is not NUL-terminated, as strndup allows;
    // strict string checks would take that for an overflow. The last
    // setting of an option wins.
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   sanitizer + QStringLiteral(":strict_string_checks=0"));
    process->setProcessEnvironment(env);
    process->setChildProcessModifier(endWithTheTest);
    // Into a file, so that a talkative program never waits on a full pipe.
    QFile::remove(dexilLog());
    // Merged, the error output goes into the same file as the standard output, and dexilOutput()
    // returns both in one text.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(dexilLog());
    process->setWorkingDirectory(folder);
    process->start(QDir(folder).filePath(QStringLiteral("dexil")), {});
    if (!process->waitForStarted(EndMs)) {
        fail(QStringLiteral("dexil did not start: ") + process->errorString());
        return false;
    }
    dexil_ = std::move(process);
    return true;
}

bool DesktopSession::dexilRunning() const
{
    return dexil_ && dexil_->state() != QProcess::NotRunning;
}

// Gives the exit code only for a normal end. No program, a timeout and a crash all give nullopt,
// the last two with an error text. Whichever way it goes, dexil_ is empty afterwards.
std::optional<int> DesktopSession::waitForDexilEnd(int timeoutMs)
{
    if (!dexil_)
        return std::nullopt;
    if (!dexil_->waitForFinished(timeoutMs)) {
        fail(QStringLiteral("dexil did not end"));
        end(dexil_);
        return std::nullopt;
    }
    // Both values are read before the reset, which destroys the process object that holds them.
    const bool normal = dexil_->exitStatus() == QProcess::NormalExit;
    const int code = dexil_->exitCode();
    dexil_.reset();
    if (!normal) {
        fail(QStringLiteral("dexil crashed"));
        return std::nullopt;
    }
    return code;
}

QString DesktopSession::dexilLog() const
{
    return home_.file(QStringLiteral("dexil.log"));
}

QString DesktopSession::dexilOutput() const
{
    return QString::fromLocal8Bit(TempFolder::read(dexilLog()));
}

// Blocks until the tool ends and returns its standard output. A timeout, a crash and an exit code
// other than 0 all give nullopt, while a success that prints nothing gives an empty string;
// callers that only want to know whether it worked therefore test has_value() and not the text.
std::optional<QString> DesktopSession::runTool(const QString& program, const QStringList& arguments,
                                               int timeoutMs)
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setChildProcessModifier(endWithTheTest);
    tool.start(program, arguments);
    // A tool that could not be started ends up here as well, and killing it then does nothing.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(EndMs);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool DesktopSession::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Checked before the clock, so the condition is tried at least once even with a limit of
        // 0. The time the check itself takes counts too, which matters as it often starts a tool;
        // the wait can thus run past the limit by one check and one pause.
        if (done())
            return true;
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(PollMs);
    }
}

void DesktopSession::fail(const QString& text)
{
    error_ = text;
}

QStringList DesktopSession::windowsNamed(const QString& pattern)
{
    // xdotool ends with 1 when nothing matches.
    const std::optional<QString> found = runTool(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), pattern});
    return found ? found->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// Returns the first match when several windows fit the pattern, and an empty id after a timeout,
// which waitUntilActive accepts.
WindowId DesktopSession::waitForWindow(const QString& pattern, int timeoutMs)
{
    WindowId window;
    if (!waitUntil(
            [&] {
                const QStringList found = windowsNamed(pattern);
                if (!found.isEmpty())
                    window = found.first();
                return !window.isEmpty();
            },
            timeoutMs))
        fail(QStringLiteral("no window named %1 appeared").arg(pattern));
    return window;
}

bool DesktopSession::waitForNoWindow(const QString& pattern, int timeoutMs)
{
    const bool gone = waitUntil([&] { return windowsNamed(pattern).isEmpty(); }, timeoutMs);
    if (!gone)
        fail(QStringLiteral("a window named %1 stayed").arg(pattern));
    return gone;
}

WindowId DesktopSession::activeWindow()
{
    const std::optional<QString> active =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    // The line end has to go: the id is compared with those from windowsNamed(), which carry none.
    return active ? active->trimmed() : WindowId();
}

QString DesktopSession::windowName(const WindowId& window)
{
    const std::optional<QString> name =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
    return name ? name->trimmed() : QString();
}

bool DesktopSession::waitUntilActive(const WindowId& window, int timeoutMs)
{
    // An empty id comes from a wait that failed. Returning without calling fail() keeps the text
    // of that first failure.
    if (window.isEmpty())
        return false;
    // Outlives the polling, so that the error can name the window that had the focus at the last
    // check.
    WindowId last;
    if (waitUntil(
            [&] {
                last = activeWindow();
                return last == window;
            },
            timeoutMs))
        return true;
    fail(QStringLiteral("\"%1\" did not get the focus; \"%2\" has it")
             .arg(windowName(window), last.isEmpty() ? QString() : windowName(last)));
    return false;
}

// Joins two sources: xwininfo gives the position and size of the window's content, xprop the
// widths of the border around it. If either answer or a single number is missing the result is
// nullopt, never a partly filled frame.
std::optional<WindowFrame> DesktopSession::frame(const WindowId& window)
{
    const std::optional<QString> info =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    // Left, right, top and bottom: the border the window manager draws.
    const std::optional<QString> extents =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-notype"),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!info || !extents)
        return std::nullopt;
    const auto field = [&](const char* name) -> std::optional<int> {
        // The minus sign is allowed because a window can lie partly off the left or top edge. The
        // match is case-sensitive, so "Width" does not pick up the "Border width" line.
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        const QRegularExpressionMatch match = line.match(*info);
        return match.hasMatch() ? number(match.captured(1)) : std::nullopt;
    };
    const std::optional<int> x = field("Absolute upper-left X");
    const std::optional<int> y = field("Absolute upper-left Y");
    const std::optional<int> width = field("Width");
    const std::optional<int> height = field("Height");
    const QRegularExpressionMatch border =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))
            .match(*extents);
    if (!x || !y || !width || !height || !border.hasMatch())
        return std::nullopt;
    const int left = border.captured(1).toInt();
    const int right = border.captured(2).toInt();
    const int top = border.captured(3).toInt();
    const int bottom = border.captured(4).toInt();
    WindowFrame frame;
    frame.inner = QRect(*x, *y, *width, *height);
    // The position moves out by the left and top borders, and the size grows by both sides.
    // Content of 640x480 at 101,120 with borders 1, 1, 20 and 5 gives an outer frame of 642x505 at
    // 100,100.
    frame.outer = QRect(*x - left, *y - top, *width + left + right, *height + top + bottom);
    return frame;
}

bool DesktopSession::waitForFrame(const WindowId& window,
                                  const std::function<bool(const WindowFrame&)>& test,
                                  int timeoutMs, WindowFrame* seen)
{
    std::optional<WindowFrame> last;
    const bool passed = waitUntil(
        [&] {
            // A measurement that fails leaves the previous one in place, and the test is not
            // called until there has been one.
            if (const std::optional<WindowFrame> now = frame(window))
                last = now;
            return last && test(*last);
        },
        timeoutMs);
    // Handed out whether or not the wait passed, so a failing test can print the frame it got; it
    // stays untouched if the window was never measured.
    if (seen && last)
        *seen = *last;
    if (!passed)
        fail(QStringLiteral("the frame of \"%1\" did not become as expected")
                 .arg(windowName(window)));
    return passed;
}

// True means only that xdotool sent the request. The window manager applies it later and may
// choose another size, so the result has to be awaited with waitForFrame.
bool DesktopSession::resizeInner(const WindowId& window, QSize size)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowsize"), window, QString::number(size.width()),
                    QString::number(size.height())})
        .has_value();
}

bool DesktopSession::moveInner(const WindowId& window, QPoint corner)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowmove"), window, QString::number(corner.x()),
                    QString::number(corner.y())})
        .has_value();
}

// Each name is a key or a chord such as "alt+i", sent in the order given. No window is named, so
// the keys go to whichever has the focus; wait for the right one first.
bool DesktopSession::keys(const QStringList& names)
{
    // A short pause between keys, as a quick typist leaves.
    QStringList arguments = {QStringLiteral("key"), QStringLiteral("--delay"),
                             QStringLiteral("40")};
    arguments += names;
    return runTool(QStringLiteral("xdotool"), arguments).has_value();
}

// Types the text character by character, again into the window with the focus. At 40 ms a
// character, 50 of them take about 2 seconds, which must fit into the default time limit of
// runTool. The "--" ends the options, so that text starting with a minus sign is typed and not
// read as one.
bool DesktopSession::type(const QString& text)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                               QStringLiteral("40"), QStringLiteral("--"), text})
        .has_value();
}

} // namespace dexil::test
