#pragma once

#include "cli/cli.h"
#include "fake_clock.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace dexil::test {

// dexil-cli run in this process, in a scratch folder that is the current
// folder for the length of a test and its program folder; `out` and `err`
// hold what the last run wrote to each.
class CliFixture : public ::testing::Test {
protected:
    CliFixture() { QDir::setCurrent(folder.path()); }
    ~CliFixture() override { QDir::setCurrent(previousFolder); }

    // `files` are what "-" stands for: by default the test program's own.
    int run(const QStringList& arguments, StandardFiles files = {})
    {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        return runCli(arguments, outStream, errStream, clock, programFolder, files);
    }

    QString previousFolder = QDir::currentPath();
    TempFolder folder;
    FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    QString out;
    QString err;
    // The scratch folder is the program folder too, unless a test says otherwise.
    QString programFolderPath = folder.path();
    std::function<QString()> programFolder = [this] { return programFolderPath; };
};

} // namespace dexil::test
