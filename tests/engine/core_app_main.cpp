#include <gtest/gtest.h>

#include <QCoreApplication>

// Messenger and channel tests need an event loop on the main thread, which is
// the GUI thread of these tests.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
