#include "platform/widgets/twips.h"
#include "platform/widgets/twips_frame.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace dexil {
namespace {

// A top-level window that keeps its outer frame in twips, as the program's
// windows do.
class FramedWindow final : public QWidget {
public:
    FramedWindow(int left, int top, int width, int height) : frame(*this, left, top, width, height)
    {
        frame.apply();
    }

    TwipsFrame frame;
};

struct Twips {
    int left, top, width, height;
};

// The outer frame on screen that twips stand for.
QRect pixels(const QWidget& window, Twips twips)
{
    return twipsRect(window, twips.left, twips.top, twips.width, twips.height);
}

bool shown(QWidget& window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The window system adds the frame only when the window is shown; the
// outer size on screen is still the kept one, frame included.
TEST(TwipsFrame, AShownWindowsOuterFrameIsTheKeptOne)
{
    const Twips kept[] = {
        {800, 800, 10000, 7000},  // the main window's defaults
        {2010, 2055, 5700, 6000}, // the preferences dialog's
        {1200, 900, 12030, 8625}, // a main window the user made larger
        {0, 0, 5235, 4545},       // the reports window's designed size
    };
    for (const Twips& twips : kept) {
        SCOPED_TRACE(testing::Message() << twips.width << " x " << twips.height);
        FramedWindow window(twips.left, twips.top, twips.width, twips.height);
        ASSERT_TRUE(shown(window));
        const QRect outer = pixels(window, twips);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == outer; }, 2000))
            << "outer frame " << window.frameGeometry().width() << " x "
            << window.frameGeometry().height() << ", kept " << outer.width() << " x "
            << outer.height();
        EXPECT_NE(window.frameGeometry().size(), window.size()) << "the window has a frame";
        EXPECT_EQ(window.frame.width(), twips.width);
        EXPECT_EQ(window.frame.height(), twips.height);
        EXPECT_EQ(window.frame.left(), twips.left);
        EXPECT_EQ(window.frame.top(), twips.top);
    }
}

// A size the user gives the window is kept as its outer size, and a window
// made from the kept twips (the next start) comes back exactly as large.
TEST(TwipsFrame, ASizeTheUserChoseComesBackAsLeft)
{
    Twips left{};
    QSize outerLeft;
    {
        FramedWindow window(800, 800, 10000, 7000);
        ASSERT_TRUE(shown(window));
        window.resize(533, 366);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(533, 366); }, 2000));
        outerLeft = window.frameGeometry().size();
        left = {window.frame.left(), window.frame.top(), window.frame.width(),
                window.frame.height()};
        EXPECT_EQ(left.width, pixelsToTwipsX(window, outerLeft.width()));
        EXPECT_EQ(left.height, pixelsToTwipsY(window, outerLeft.height()));
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        FramedWindow window(left.left, left.top, left.width, left.height);
        ASSERT_TRUE(shown(window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(533, 366); }, 2000))
            << "inside " << window.width() << " x " << window.height();
        EXPECT_EQ(window.frameGeometry().size(), outerLeft);
        EXPECT_EQ(window.frame.width(), left.width);
        EXPECT_EQ(window.frame.height(), left.height);
    }
}

} // namespace
} // namespace dexil
