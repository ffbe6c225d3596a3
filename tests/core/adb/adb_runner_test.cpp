#include "core/adb/adb_runner.h"

#include <gtest/gtest.h>

#include "core/platform/program_directory.h"

namespace zelvo {
namespace {

using Words = std::vector<std::string>;

TEST(AdbRunner, SerialIsOneArgumentOnlyWhenGiven) {
    const std::string adb = platform::programDirectory() + "/adb";
    EXPECT_EQ(adbArguments("", {"start-server"}), (Words{adb, "start-server"}));
    EXPECT_EQ(adbArguments("192.168.1.20:5555", {"shell", "getprop ro.serialno"}),
              (Words{adb, "-s", "192.168.1.20:5555", "shell", "getprop ro.serialno"}));
    // Nothing in a serial or an argument is interpreted: quotes, blanks and
    // empty arguments reach adb as they are.
    EXPECT_EQ(adbArguments(R"(x" y)", {"push", R"(/home/a"b c/server)", "", "/data/x.jar"}),
              (Words{adb, "-s", R"(x" y)", "push", R"(/home/a"b c/server)", "", "/data/x.jar"}));
}

TEST(AdbRunner, OutputPastTheCapKillsTheChild) {
    platform::SpawnOptions endless;
    endless.argv = {"/usr/bin/yes", "an endless answer"};
    endless.wantStdout = true;
    auto child = platform::spawnProcess(endless);
    ASSERT_TRUE(child);
    const auto output = captureOutput(*child, 64 * 1024);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), AdbFailure::outputTooLong);
    EXPECT_TRUE(child->exitCode().has_value()) << "the child was killed and reaped";
    EXPECT_EQ(describe(output.error()), "El teléfono respondió con demasiados datos");

    platform::SpawnOptions small;
    small.argv = {"/usr/bin/printf", "%s", "short"};
    small.wantStdout = true;
    child = platform::spawnProcess(small);
    ASSERT_TRUE(child);
    const auto whole = captureOutput(*child, 5);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, "short") << "exactly the cap is still whole";
}

TEST(AdbRunner, RunsTheAdbBesideTheProgram) {
    const std::string out = runAdb("", {"version"}).valueOr("");
    EXPECT_NE(out.find("Android Debug Bridge"), std::string::npos) << out;
}

}  // namespace
}  // namespace zelvo
