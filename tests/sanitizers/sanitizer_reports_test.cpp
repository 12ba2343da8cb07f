#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Fault {
    const char* name;
    const char* report;
};

// The suite runs dexil-cli as a child and judges it by its exit code, which
// is 0, 1 or 2. A report in a child must therefore end it with a crash, not
// an exit code a test could take for an ordinary failure.
TEST(SanitizerReports, EndAChildProgramWithACrashAndNameTheFault)
{
    const Fault faults[] = {
        {"heap-overflow", "ERROR: AddressSanitizer: heap-buffer-overflow"},
        {"use-after-free", "ERROR: AddressSanitizer: heap-use-after-free"},
        {"signed-overflow", "runtime error: signed integer overflow"},
        {"leak", "ERROR: LeakSanitizer: detected memory leaks"},
    };
    for (const Fault& fault : faults) {
        QProcess canary;
        canary.start(QStringLiteral(DEXIL_SANITIZER_CANARY), {QString::fromLatin1(fault.name)});
        ASSERT_TRUE(canary.waitForFinished(30000)) << fault.name;
        const QByteArray err = canary.readAllStandardError();
        EXPECT_EQ(canary.exitStatus(), QProcess::CrashExit)
            << fault.name << " exited with " << canary.exitCode()
            << "; the sanitizer options need abort_on_error=1\n"
            << err.toStdString();
        EXPECT_TRUE(err.contains(fault.report)) << fault.name << "\n" << err.toStdString();
    }
}

TEST(SanitizerReports, LeaveAChildWithoutAFaultToExitNormally)
{
    QProcess canary;
    canary.start(QStringLiteral(DEXIL_SANITIZER_CANARY), {QStringLiteral("none")});
    ASSERT_TRUE(canary.waitForFinished(30000));
    EXPECT_EQ(canary.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(canary.exitCode(), 0) << canary.readAllStandardError().toStdString();
}

} // namespace
