// main() of the tests without windows: no Qt application at all, and any
// warning logged fails the test that logged it.
#include <gtest/gtest.h>

#include "tests/support/log_guard.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    zelvo::test::failOnWarnings();
    return RUN_ALL_TESTS();
}
