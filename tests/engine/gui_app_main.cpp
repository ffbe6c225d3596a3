#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Widgets need a QApplication; the offscreen platform needs no display.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
