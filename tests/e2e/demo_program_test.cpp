// `zelvo_mirror --demo`: the program starts a simulated phone, the UI lists
// it and, as the settings ask by default, opens its mirror; ending the
// program stops the phone and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

std::string emulatorIn(const std::string& devices) {
    const auto at = devices.find("emulator-");
    return at == std::string::npos ? "" : devices.substr(at, devices.find_first_of(" \t", at) - at);
}

TEST(DemoProgram, StartsAPhoneOpensItsMirrorAndCleansUpAtExit) {
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    auto program = platform::spawnProcess(
        {{platform::programDirectory() + "/zelvo_mirror", "--demo"}, false, false, false});
    ASSERT_TRUE(program);

    std::string serial;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::string devices = adb.adb("devices").output;
            serial = emulatorIn(devices);
            return !serial.empty() && devices.find(serial + "\tdevice") != std::string::npos;
        },
        30s));
    // The mirror opens by itself: its forward to the phone's video server appears.
    EXPECT_TRUE(test::waitUntil(
        [&] { return adb.adb("forward --list").output.find("scrcpy_7c3e") != std::string::npos; },
        30s));

    ::kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->waitFor(20s));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(adb.adb("forward --list").output.find("scrcpy_7c3e"), std::string::npos);
    EXPECT_TRUE(test::waitUntil([&] { return emulatorIn(adb.adb("devices").output).empty(); }));
}

}  // namespace
}  // namespace zelvo
