// Test entry point: every test binary runs with its own temporary home, data and config
// folders, so no test can read or write the user's real files, and Qt runs offscreen
// unless a test asks for a real display. Screen readers find the widgets as in the
// program: its accessibility interfaces are installed before any test makes a widget.
#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AccessibilityWiring.h"
#include "support/TestEnvironment.h"
#include "support/TestHelpers.h"

int main(int argc, char **argv)
{
    // A test binary started as one of its own helper programs (see TestHelpers.h).
    int helperExit = 0;
    if (kvtest::runHelperIfRequested(argc, argv, &helperExit))
        return helperExit;
    ::testing::InitGoogleMock(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    kvtest::useTemporaryHome(home.path());
    QApplication app(argc, argv);
    AccessibilityWiring::install();
    return RUN_ALL_TESTS();
}
