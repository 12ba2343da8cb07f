/*
 * Starts the program, gives its windows a size and place, and checks that the frames kept in the
 * settings file bring them back. The fixture reads frames in twips from the settings text and
 * waits for windows to reach a frame in pixels; inTwips joins the two scales. Two tests go from
 * window to settings and through restarts, while the last one goes from prepared settings to
 * windows. In each test the kept frames are read after the program has exited.
 */
#include "dexil_desktop.h"

#include <QRegularExpression>
#include <optional>
#include <ostream>

// Rectangles in failure messages, found by argument-dependent lookup.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << "x" << rect.height() << " at " << rect.x() << "," << rect.y();
}

namespace dexil::test {
namespace {

// Qt takes 96 dots per inch on an X server that names no other (Xft.dpi):
// 15 twips to the pixel.
constexpr int TwipsPerPixel = 15;

// Scales place and size alike: a width of 800 pixels becomes 12000 twips, and a left edge at 130
// becomes 1950.
QRect inTwips(const QRect& pixels)
{
    return QRect(pixels.x() * TwipsPerPixel, pixels.y() * TwipsPerPixel,
                 pixels.width() * TwipsPerPixel, pixels.height() * TwipsPerPixel);
}

// The settings keep each window's outer frame in twips, its border
// included, and a window comes back with exactly that frame.
class WindowGeometryTest : public DexilDesktopTest {
protected:
    void SetUp() override
    {
        DexilDesktopTest::SetUp();
        // settings_ is read here, so a derived fixture has to fill it in its constructor, which
        // runs before SetUp.
        useGlossary({{.shortDesc = QStringLiteral("abacus")}}, settings_);
    }

    // The settings file's value of an integer key, as the program wrote it.
    std::optional<int> setting(const QString& key) const
    {
        // MultilineOption lets ^ and $ match at each line, so the key must start its line and the
        // number must end it. One blank after the equals sign and a minus sign are both accepted.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1= ?(-?\\d+)$").arg(key),
                               QRegularExpression::MultilineOption)
                .match(program.settings());
        // A key that is missing or holds no whole number gives nullopt, not 0, because 0 is a
        // possible position.
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    }

    // The four keys of a window (prefix "Main", "Rpt" or "Pref"), in twips.
    std::optional<QRect> keptFrame(const QString& prefix) const
    {
        const auto left = setting(prefix + QStringLiteral("Left"));
        const auto top = setting(prefix + QStringLiteral("Top"));
        const auto width = setting(prefix + QStringLiteral("Width"));
        const auto height = setting(prefix + QStringLiteral("Height"));
        // One missing key voids the whole frame, so a test cannot compare a rectangle that was
        // only partly read.
        if (!left || !top || !width || !height)
            return std::nullopt;
        return QRect(*left, *top, *width, *height);
    }

    // The user gives the window this inner size and place, and it settles.
    WindowFrame changedBy(const WindowId& window, QSize size, QPoint corner)
    {
        EXPECT_TRUE(desktop.resizeInner(window, size));
        EXPECT_TRUE(desktop.moveInner(window, corner));
        WindowFrame settled;
        // Resizing and moving take effect some time after the requests, so this waits for a frame
        // that has both the size and the corner. The tests use the outer rectangle of that same
        // frame as their expected value.
        EXPECT_TRUE(desktop.waitForFrame(
            window,
            [&](const WindowFrame& frame) {
                return frame.inner.size() == size && frame.inner.topLeft() == corner;
            },
            DesktopTimeoutMs, &settled))
            << failure();
        return settled;
    }

    // True once the window's frame is `expected`; says what it is otherwise.
    void expectFrame(const WindowId& window, const WindowFrame& expected)
    {
        // Receives the frame for the failure text, which is put together after the wait has ended.
        WindowFrame seen;
        EXPECT_TRUE(desktop.waitForFrame(
            window, [&](const WindowFrame& frame) { return frame == expected; }, DesktopTimeoutMs,
            &seen))
            << "expected " << testing::PrintToString(expected) << ", seen "
            << testing::PrintToString(seen);
    }

    // Compares the outer rectangle alone, for tests that know a window's frame from its settings
    // and not how much of it the border takes.
    void expectOuterFrame(const WindowId& window, const QRect& expected)
    {
        WindowFrame seen;
        EXPECT_TRUE(desktop.waitForFrame(
            window, [&](const WindowFrame& frame) { return frame.outer == expected; },
            DesktopTimeoutMs, &seen))
            << "expected outer " << testing::PrintToString(expected) << ", seen "
            << testing::PrintToString(seen);
    }

    QString settings_;
};

TEST_F(WindowGeometryTest, TheMainWindowComesBackAsItWasLeft)
{
    WindowId main = start();
    ASSERT_FALSE(main.isEmpty()) << failure();
    const WindowFrame left = changedBy(main, QSize(800, 550), QPoint(130, 110));
    ASSERT_TRUE(exitProgram(main)) << failure();
    const std::optional<QRect> kept = keptFrame(QStringLiteral("Main"));
    ASSERT_TRUE(kept) << program.settings().toStdString();
    EXPECT_EQ(*kept, inTwips(left.outer)) << "the settings keep the outer frame";
    // The whole text is kept, so a change to any other key during the restarts shows up as well.
    const QString stored = program.settings();

    // The second restart begins from the settings written by the first, so a frame that shifts a
    // little at each save is caught too.
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(testing::Message() << "restart " << restart);
        main = start();
        ASSERT_FALSE(main.isEmpty()) << failure();
        expectFrame(main, left);
        ASSERT_TRUE(exitProgram(main)) << failure();
        EXPECT_EQ(program.settings().toStdString(), stored.toStdString());
    }
}

TEST_F(WindowGeometryTest, TheReportsWindowComesBackAsItWasLeft)
{
    WindowId main = start();
    ASSERT_FALSE(main.isEmpty()) << failure();
    WindowId reports =
        open({QStringLiteral("alt+f"), QStringLiteral("r")}, QStringLiteral("Dexil reports"));
    ASSERT_FALSE(reports.isEmpty()) << failure();
    const WindowFrame left = changedBy(reports, QSize(420, 330), QPoint(300, 200));
    // Exit stores its frame and writes the settings.
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+x")}));
    // The window's disappearance shows that the key was acted on; exiting sooner could overtake
    // the storing of its frame.
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Dexil reports")))) << failure();
    ASSERT_TRUE(exitProgram(main)) << failure();
    const std::optional<QRect> kept = keptFrame(QStringLiteral("Rpt"));
    ASSERT_TRUE(kept) << program.settings().toStdString();
    EXPECT_EQ(*kept, inTwips(left.outer)) << "the settings keep the outer frame";
    const QString stored = program.settings();

    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(testing::Message() << "restart " << restart);
        main = start();
        ASSERT_FALSE(main.isEmpty()) << failure();
        reports =
            open({QStringLiteral("alt+f"), QStringLiteral("r")}, QStringLiteral("Dexil reports"));
        ASSERT_FALSE(reports.isEmpty()) << failure();
        expectFrame(reports, left);
        ASSERT_TRUE(desktop.keys({QStringLiteral("alt+x")}));
        ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Dexil reports")))) << failure();
        ASSERT_TRUE(exitProgram(main)) << failure();
        EXPECT_EQ(program.settings().toStdString(), stored.toStdString());
    }
}

// Supplies ready settings for the three windows, so the program starts with frames that it did not
// measure itself.
class SettledGeometryTest : public WindowGeometryTest {
protected:
    SettledGeometryTest()
    {
        // The numbers are multiples of 15, so each converts to whole pixels and back without
        // rounding.
        settings_ =
            QStringLiteral("[Layout]\n"
                           "MainLeft=1200\nMainTop=900\nMainHeight=8250\nMainWidth=11250\n"
                           "RptLeft=4500\nRptTop=3000\nRptHeight=5400\nRptWidth=6600\n"
                           "PrefLeft=1500\nPrefTop=1200\nPrefHeight=5400\nPrefWidth=6000\n");
    }
};

// Each window opens with the outer frame its settings give, to the pixel,
// and the settings file keeps those values.
TEST_F(SettledGeometryTest, EachWindowOpensWithTheFrameItsSettingsGive)
{
    const WindowId main = start();
    ASSERT_FALSE(main.isEmpty()) << failure();
    // In pixels: 1200 / 15 = 80 and 900 / 15 = 60 for the corner, 11250 / 15 = 750 and 8250 / 15 =
    // 550 for the size.
    expectOuterFrame(main, QRect(80, 60, 750, 550));

    const WindowId reports =
        open({QStringLiteral("alt+f"), QStringLiteral("r")}, QStringLiteral("Dexil reports"));
    ASSERT_FALSE(reports.isEmpty()) << failure();
    // From the Rpt keys: 4500, 3000, 6600 and 5400 twips, each divided by 15.
    expectOuterFrame(reports, QRect(300, 200, 440, 360));
    ASSERT_TRUE(desktop.keys({QStringLiteral("alt+x")}));
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Dexil reports")))) << failure();

    // The menu keys go to the window that has the focus, so the main window must have it back
    // before the next dialog is opened.
    ASSERT_TRUE(desktop.waitUntilActive(main)) << failure();
    const WindowId prefs =
        open({QStringLiteral("alt+f"), QStringLiteral("f")}, QStringLiteral("Default Preferences"));
    ASSERT_FALSE(prefs.isEmpty()) << failure();
    expectOuterFrame(prefs, QRect(100, 80, 400, 360));
    ASSERT_TRUE(desktop.keys({QStringLiteral("Escape")}));
    ASSERT_TRUE(desktop.waitForNoWindow(titled(QStringLiteral("Default Preferences"))))
        << failure();

    ASSERT_TRUE(exitProgram(main)) << failure();
    // An empty optional is unequal to any rectangle, so a missing key fails here without a check
    // of its own.
    EXPECT_EQ(keptFrame(QStringLiteral("Main")), QRect(1200, 900, 11250, 8250));
    EXPECT_EQ(keptFrame(QStringLiteral("Rpt")), QRect(4500, 3000, 6600, 5400));
    EXPECT_EQ(keptFrame(QStringLiteral("Pref")), QRect(1500, 1200, 6000, 5400));
}

} // namespace
} // namespace dexil::test
