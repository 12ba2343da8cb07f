#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dexil::test {

// A CUPS scheduler of the test's own: cupsd in the foreground with its
// configuration, spool, state and logs in a temporary folder, listening only
// on a Unix socket there, open to every request without authentication and
// allowed to print into files. It is stopped by its process id when the
// object goes. Point libcups at it by setting CUPS_SERVER to socket().
class CupsServer {
public:
    static constexpr const char* Program = "/usr/sbin/cupsd";

    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Whether the scheduler answers; why not in failure().
    bool running() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }

    QString socket() const { return folder_.filePath(QStringLiteral("cups.sock")); }
    QString spool() const { return folder_.filePath(QStringLiteral("spool")); }

    // Runs a CUPS client tool (lpadmin, cupsreject, lpstat...) against this
    // scheduler, its arguments as a list. False, with its error output in
    // `output`, when it fails; otherwise its standard output.
    bool tool(const QString& program, const QStringList& arguments,
              QString* output = nullptr) const;

    // Adds an accepting queue that prints into a file of the folder, and
    // makes it the default destination when `makeDefault`.
    bool addQueue(const QString& name, bool makeDefault);

    // The first bytes of every document spooled for a job still queued.
    QList<QByteArray> spooledDocuments() const;

private:
    bool waitUntilAnswering();

    QTemporaryDir folder_;
    QProcess cupsd_;
    qint64 pid_ = 0;
    QString failure_;
};

} // namespace dexil::test
