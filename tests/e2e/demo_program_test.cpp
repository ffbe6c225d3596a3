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

// The serial whose forward leads to a mirror's video server, from
// `adb forward --list` ("emulator-5554 tcp:40123 localabstract:scrcpy_7c3e..."):
// the demo's own phone, whatever else the server lists (a fresh adb server
// also attaches a developer's emulator or another demo on the scanned ports).
std::string mirroredSerial(const std::string& forwards) {
    const auto at = forwards.find("localabstract:scrcpy_7c3e");
    if (at == std::string::npos)
        return {};
    const auto line = forwards.rfind('\n', at);
    const auto start = line == std::string::npos ? 0 : line + 1;
    return forwards.substr(start, forwards.find(' ', start) - start);
}

bool lists(const std::string& devices, const std::string& serial) {
    return devices.find(serial + "\t") != std::string::npos;
}

TEST(DemoProgram, StartsAPhoneOpensItsMirrorAndCleansUpAtExit) {
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    auto program = platform::spawnProcess(
        {{platform::programDirectory() + "/zelvo_mirror", "--demo"}, false, false, false});
    ASSERT_TRUE(program);

    // The phone is listed and its mirror opens by itself: its forward to the
    // phone's video server appears.
    std::string serial;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            serial = mirroredSerial(adb.adb("forward --list").output);
            return !serial.empty();
        },
        60s));
    EXPECT_TRUE(serial.starts_with("emulator-")) << serial;
    EXPECT_NE(adb.adb("devices").output.find(serial + "\tdevice"), std::string::npos);

    ::kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->waitFor(20s));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(adb.adb("forward --list").output.find("scrcpy_7c3e"), std::string::npos);
    EXPECT_TRUE(test::waitUntil([&] { return !lists(adb.adb("devices").output, serial); }));
}

}  // namespace
}  // namespace zelvo
