#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/log_guard.h"

// Widgets need a QApplication. Tests that read pixels from the X screen set
// QT_QPA_PLATFORM themselves; the rest draw offscreen.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zelvo::test::failOnWarnings();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
