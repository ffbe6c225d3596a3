#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/log_guard.h"

// Messenger and channel tests need an event loop on the main thread, which is
// the GUI thread of these tests.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zelvo::test::failOnWarnings();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
