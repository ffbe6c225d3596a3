#include "core/adb/adb_runner.h"

#include <gtest/gtest.h>

#include "core/platform/program_directory.h"

namespace zelvo {
namespace {

using Words = std::vector<std::string>;

TEST(AdbRunner, SplitsCommandLines) {
    const std::pair<std::string, Words> cases[] = {
        {"forward --list", {"forward", "--list"}},
        {"  shell\twm  user-rotation ", {"shell", "wm", "user-rotation"}},
        {R"(push "/opt/Zelvo Mirror/scrcpy-server" /data/local/tmp/zelvo-mirror-7c3e0001.jar)",
         {"push", "/opt/Zelvo Mirror/scrcpy-server", "/data/local/tmp/zelvo-mirror-7c3e0001.jar"}},
        {R"(shell "getprop ro.build.version.sdk; settings get system show_touches")",
         {"shell", "getprop ro.build.version.sdk; settings get system show_touches"}},
        {R"(a""b "" c)", {"ab", "", "c"}},
        {"", {}},
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(splitCommandLine(line), words) << line;
}

TEST(AdbRunner, SerialIsOneArgumentOnlyWhenGiven) {
    const std::string adb = platform::programDirectory() + "/adb";
    EXPECT_EQ(adbArguments("", "start-server"), (Words{adb, "start-server"}));
    EXPECT_EQ(adbArguments("192.168.1.20:5555", "shell getprop ro.serialno"),
              (Words{adb, "-s", "192.168.1.20:5555", "shell", "getprop", "ro.serialno"}));
    // Nothing in a serial is interpreted: quotes and blanks stay inside it.
    EXPECT_EQ(adbArguments(R"(x" y)", "usb"), (Words{adb, "-s", R"(x" y)", "usb"}));
}

TEST(AdbRunner, RunsTheAdbBesideTheProgram) {
    const std::string out = runAdb("", "version");
    EXPECT_NE(out.find("Android Debug Bridge"), std::string::npos) << out;
}

}  // namespace
}  // namespace zelvo
