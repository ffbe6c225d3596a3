#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/log_guard.h"

// Widgets need a QApplication; the offscreen platform needs no display.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zelvo::test::failOnWarnings();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
