/*
 * Runs a private cupsd for the tests. The constructor writes its configuration into a temporary
 * folder, starts it and polls until it answers; a step that fails stores its reason in failure_
 * and returns, and an empty reason is what counts as running. Everything after that goes through
 * the CUPS command line tools, pointed at the private socket, except the spooled documents, which
 * are read straight from the spool folder.
 */
#include "cups_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

namespace dexil::test {

namespace {

// Compares the count with the UTF-8 bytes, not the characters, and flushes so that a failed write,
// on a full disk for instance, is seen here and not lost when the file closes.
bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.flush();
}

} // namespace

CupsServer::CupsServer()
{
    if (!QFileInfo(QString::fromLatin1(Program)).isExecutable()) {
        failure_ = QStringLiteral("%1 is missing: scripts/install-deps installs the cups package.")
                       .arg(QString::fromLatin1(Program));
        return;
    }
    const QDir top(folder_.path());
    // The configuration below names these folders, so they are made before the scheduler starts.
    for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log"})
        top.mkpath(QString::fromLatin1(sub));
    const auto at = [&top](const char* name) { return top.filePath(QString::fromLatin1(name)); };
    // Everyone may do everything: the socket is in a folder of the test's own.
    const QString cupsdConf =
        QStringLiteral("Listen %1\n"
                       "LogLevel info\n"
                       "Browsing No\n"
                       "WebInterface No\n"
                       "DefaultAuthType None\n"
                       "DefaultPolicy open\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy open>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                       "  </Limit>\n</Policy>\n")
            .arg(socket());
    const QString filesConf =
        QStringLiteral("ServerRoot %1\n"
                       "RequestRoot %2\n"
                       "TempDir %3\n"
                       "CacheDir %4\n"
                       "StateDir %5\n"
                       "ErrorLog %6/error_log\n"
                       "AccessLog %6/access_log\n"
                       "PageLog %6/page_log\n"
                       "Printcap %5/printcap\n"
                       "FileDevice Yes\n"
                       "ServerBin /usr/lib/cups\n"
                       "DataDir /usr/share/cups\n")
            .arg(at("etc"), at("spool"), at("spool/tmp"), at("cache"), at("state"), at("log"));
    if (!writeFile(at("etc/cupsd.conf"), cupsdConf) ||
        !writeFile(at("etc/cups-files.conf"), filesConf)) {
        failure_ = QStringLiteral("the scheduler's configuration could not be written");
        return;
    }
    // Errors and normal output come through one channel, so the readAll() of the failure text
    // below gets both.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler ends with the test, even a test that crashed.
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f cupsd stays in the foreground, so the process started here is the scheduler itself
    // and its id is the one to signal.
    cupsd_.start(QString::fromLatin1(Program),
                 {QStringLiteral("-f"), QStringLiteral("-c"), at("etc/cupsd.conf"),
                  QStringLiteral("-s"), at("etc/cups-files.conf")});
    if (!cupsd_.waitForStarted(10000)) {
        failure_ = QStringLiteral("cupsd did not start: %1").arg(cupsd_.errorString());
        return;
    }
    pid_ = cupsd_.processId();
    if (!waitUntilAnswering()) {
        QFile log(at("log/error_log"));
        log.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of the log are added, where the latest entries are.
        failure_ = QStringLiteral("cupsd does not answer: %1 %2")
                       .arg(QString::fromUtf8(cupsd_.readAll()),
                            QString::fromUtf8(log.readAll().right(2000)));
    }
}

CupsServer::~CupsServer()
{
    // pid_ is still 0 when the constructor returned early. The check matters, since kill() with 0
    // would signal the whole process group, the test program included.
    if (pid_ > 0 && cupsd_.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid_), SIGTERM);
        if (!cupsd_.waitForFinished(10000)) {
            ::kill(pid_t(pid_), SIGKILL);
            cupsd_.waitForFinished(5000);
        }
    }
}

bool CupsServer::waitUntilAnswering()
{
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // A scheduler that has already ended will not answer, so the rest of the 15 seconds is not
        // waited out.
        if (cupsd_.state() == QProcess::NotRunning)
            return false;
        QString out;
        // The socket file is looked for first, which saves running lpstat before it exists. The
        // words are checked too: "scheduler is not running" does not contain them.
        if (QFileInfo::exists(socket()) &&
            tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) &&
            out.contains(QStringLiteral("scheduler is running")))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool CupsServer::tool(const QString& program, const QStringList& arguments, QString* output) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the child alone; the environment of the test program stays as it is.
    environment.insert(QStringLiteral("CUPS_SERVER"), socket());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The wait also fails when the program could not be started, and errorString() then says why.
    // A tool that takes longer than 30 seconds counts as failed.
    const bool ok = process.waitForFinished(30000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output) {
        *output =
            QString::fromUtf8(ok ? process.readAllStandardOutput()
                                 : process.readAllStandardError() + process.errorString().toUtf8());
    }
    return ok;
}

bool CupsServer::addQueue(const QString& name, bool makeDefault)
{
    const QString device =
        QStringLiteral("file://%1").arg(folder_.filePath(name + QStringLiteral(".prn")));
    // After -p, -E enables the queue and lets it accept jobs; placed before, it would ask for
    // encryption instead. The raw model passes documents on unfiltered.
    if (!tool(QStringLiteral("lpadmin"),
              {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device,
               QStringLiteral("-m"), QStringLiteral("raw")}))
        return false;
    return !makeDefault || tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

QList<QByteArray> CupsServer::spooledDocuments() const
{
    QList<QByteArray> documents;
    const QDir dir(spool());
    // In the spool the names of document files begin with "d" and those of job control files with
    // "c", so the pattern leaves the control files out.
    for (const QString& name : dir.entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // Sixteen bytes are enough to tell the format, such as the "%PDF-" at the start.
        if (file.open(QIODevice::ReadOnly))
            documents << file.read(16);
    }
    return documents;
}

} // namespace dexil::test
