#include "platform/widgets/window_look.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need a QApplication; without a display they run on the
// offscreen platform. The windows get the program's type and captions.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dexil::useWindowLook(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
