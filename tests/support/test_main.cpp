#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test program runs with one application object, as the programs do,
// so that locale, collation and file services behave as they do for users.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
