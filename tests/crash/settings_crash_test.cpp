// saveSettings killed with SIGKILL at random moments while it saves two
// different complete settings in turn: the file must always be one of them,
// whole, and files a killed save leaves beside it are gone after the next
// load.
#include "crash_plan.h"
#include "crash_support.h"
#include "fake_window_geometry.h"
#include "settings/settings_file.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace dexil;
using namespace std::chrono_literals;
using crash::SettingsImage;

namespace {

constexpr int Runs = 20;
const QString IniName = QStringLiteral("dexil.ini");

bool save(const SettingsImage& image, const QString& file)
{
    const test::FakeWindowGeometry window(image.left, image.top, image.height, image.width);
    return saveSettings(image.settings, window, image.currentFile, file).done();
}

// What loadSettings makes of the file, as an image to compare.
SettingsImage load(const QString& file)
{
    SettingsImage image;
    test::FakeWindowGeometry window;
    loadSettings(image.settings, window, file);
    image.left = window.left();
    image.top = window.top();
    image.height = window.height();
    image.width = window.width();
    image.currentFile = image.settings.LastFilename;
    return image;
}

bool sameImage(const SettingsImage& a, const SettingsImage& b)
{
    return a.settings == b.settings && a.left == b.left && a.top == b.top && a.height == b.height &&
           a.width == b.width && a.currentFile == b.currentFile;
}

// Every file in the folder but the settings file itself.
QStringList othersIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(IniName);
    names.removeAll(QStringLiteral("stderr"));
    return names;
}

class SettingsCrashTest : public ::testing::Test {
protected:
    SettingsCrashTest()
    {
        // The bytes each save leaves: the file alternates between these two
        // once it holds every key.
        const QString scratch = folder.file("scratch.ini");
        EXPECT_TRUE(save(a, scratch) && save(b, scratch) && save(a, scratch));
        bytesA = test::TempFolder::read(scratch);
        EXPECT_TRUE(save(b, scratch));
        bytesB = test::TempFolder::read(scratch);
        QFile::remove(scratch);
        EXPECT_NE(bytesA, bytesB);
        // A lost file would read as the defaults, which are neither.
        const SettingsImage defaults = load(folder.file("missing.ini"));
        EXPECT_FALSE(sameImage(defaults, a) || sameImage(defaults, b));
    }

    // The file is A or B, whole, in its bytes and as loadSettings reads it.
    void expectAOrB()
    {
        ASSERT_TRUE(QFile::exists(ini)) << "the settings file is missing";
        const QByteArray bytes = test::TempFolder::read(ini);
        ASSERT_FALSE(bytes.isEmpty()) << "the settings file is empty";
        ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << "the settings file is neither A nor B:\n"
                                                        << bytes.toStdString();
        EXPECT_TRUE(sameImage(load(ini), bytes == bytesA ? a : b));
    }

    test::TempFolder folder;
    const QString ini = folder.file(IniName);
    const SettingsImage a = crash::settingsA();
    const SettingsImage b = crash::settingsB();
    QByteArray bytesA;
    QByteArray bytesB;
};

TEST_F(SettingsCrashTest, ASaveKilledAtRandomMomentsLeavesTheOldOrTheNewSettingsWhole)
{
    const std::uint64_t seed = test::crashSeed();
    std::mt19937_64 random(seed);
    ASSERT_TRUE(save(b, ini));
    QStringList leftovers;
    qint64 saves = 0;
    for (int run = 0; run < Runs; ++run) {
        const auto delay = test::randomDelay(random, 50ms);
        SCOPED_TRACE(QStringLiteral("DEXIL_CRASH_SEED=%1, run %2, kill %3 us after the first save")
                         .arg(seed)
                         .arg(run)
                         .arg(delay.count())
                         .toStdString());
        const test::ChildRun child =
            test::runAndKill({"settings", "--ini", ini}, delay, folder.file("stderr"));
        ASSERT_EQ(child.failure, "");
        ASSERT_TRUE(child.killed) << "the loop of saves never ends by itself";
        saves += child.lines.size();
        ASSERT_NO_FATAL_FAILURE(expectAOrB());
        leftovers = othersIn(folder.path());
    }
    std::printf("%lld saves over %d runs; left beside the file: %s\n",
                static_cast<long long>(saves), Runs,
                leftovers.isEmpty() ? "nothing" : qPrintable(leftovers.join(", ")));
}

TEST_F(SettingsCrashTest, FilesLeftBesideTheSettingsByAKilledSaveAreRemovedByTheNextLoad)
{
    ASSERT_TRUE(save(a, ini));
    // What a save killed between writing its copy and renaming it leaves:
    // a whole copy under a temporary name, or one cut short.
    folder.write(IniName + ".XyzAbc", bytesB);
    folder.write(IniName + ".QweRty", bytesB.left(bytesB.size() / 2));
    EXPECT_TRUE(sameImage(load(ini), a));
    EXPECT_EQ(othersIn(folder.path()), QStringList());
    ASSERT_NO_FATAL_FAILURE(expectAOrB());

    ASSERT_TRUE(save(b, ini));
    EXPECT_TRUE(sameImage(load(ini), b));
    EXPECT_EQ(test::TempFolder::read(ini), bytesB);
    ASSERT_TRUE(save(a, ini));
    EXPECT_EQ(test::TempFolder::read(ini), bytesA);
}

} // namespace
