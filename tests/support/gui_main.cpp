// Test main for suites that paint or decode into Qt pictures: Qt needs its
// application object before fonts, images and the clipboard work.
#include <gtest/gtest.h>

#if defined(BV_TEST_GUARDED)
// The window's suites run under the program's own application, which catches
// what escapes a command.
#include "app/guarded_application.h"
using TestApp = GuardedApplication;
#elif defined(BV_TEST_WIDGETS)
#include <QApplication>
using TestApp = QApplication;
#else
#include <QGuiApplication>
using TestApp = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
