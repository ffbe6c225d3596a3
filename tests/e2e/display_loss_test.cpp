// The X server going away under the running program (a logout, a crashed
// display server) while mirrors run: the program ends by itself, soon, with
// a non-zero status of its own rather than a crash, the phones stay
// usable and the adb server keeps none of its forwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// An X server of the test's own, on a display number nobody uses.
class OwnXServer {
  public:
    OwnXServer() {
        for (int n = 300 + ::getpid() % 400;; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = ":" + std::to_string(n);
            socket_ = "/tmp/.X11-unix/X" + std::to_string(n);
            break;
        }
        server_ = platform::spawnProcess(
            {{"/usr/bin/Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
             false,
             false,
             false});
    }
    ~OwnXServer() { kill(); }

    bool ready() const {
        return server_ && test::waitUntil([&] { return std::filesystem::exists(socket_); });
    }
    const std::string& display() const { return display_; }
    // As a crashed display server: at once, without telling its clients.
    void kill() {
        if (server_ && !server_->exitCode()) {
            ::kill(server_->pid(), SIGKILL);
            server_->waitFor(5s);
        }
    }

  private:
    std::string display_;
    std::string socket_;
    std::unique_ptr<platform::ChildProcess> server_;
};

size_t mirrorForwards(const test::IsolatedAdbServer& adb) {
    const std::string list = adb.adb("forward --list").output;
    size_t count = 0;
    for (size_t at = 0; (at = list.find("scrcpy_", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

struct Outcome {
    std::optional<int> exitCode;
};

// Mirrors `phones` simulated phones in the program on an X server of its
// own, kills that server, and reports how the program ended.
Outcome loseTheDisplayWhileMirroring(int phones) {
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    std::vector<std::unique_ptr<test::PhoneSim>> sims;
    for (int i = 0; i < phones; ++i) {
        test::PhoneSim::Options options;
        options.serial = "ZLOSS00" + std::to_string(i);
        options.screen = "360x800";
        sims.push_back(std::make_unique<test::PhoneSim>(adb, options));
        EXPECT_TRUE(sims.back()->start());
    }
    OwnXServer x;
    EXPECT_TRUE(x.ready());
    ::setenv("DISPLAY", x.display().c_str(), 1);
    auto program = platform::spawnProcess(
        {{platform::programDirectory() + "/zelvo_mirror"}, false, false, false});
    if (!program)
        return {};
    // Every phone's mirror opens by itself (the default settings).
    EXPECT_TRUE(
        test::waitUntil([&] { return mirrorForwards(adb) == static_cast<size_t>(phones); }, 60s))
        << adb.adb("forward --list").output;
    std::this_thread::sleep_for(1s);  // frames are being drawn

    x.kill();
    EXPECT_TRUE(program->waitFor(20s)) << "the program hung without its display";
    for (const auto& sim : sims)
        EXPECT_EQ(sim->adbState(), "device") << "the phone stays usable";
    // Also the forward of a mirror whose thread stayed parked on the dead
    // display.
    EXPECT_EQ(mirrorForwards(adb), 0u) << adb.adb("forward --list").output;
    return {program->exitCode()};
}

// A mirror thread caught drawing when the display broke stays parked inside
// Xlib; the program still ends, by itself, within seconds and without a
// crash, under one mirror and under four drawing at once.
class DisplayLoss : public ::testing::TestWithParam<int> {};

TEST_P(DisplayLoss, TheProgramEndsWithItsOwnStatus) {
    const Outcome outcome = loseTheDisplayWhileMirroring(GetParam());
    EXPECT_EQ(outcome.exitCode, 1) << "a status of its own, not a signal";
}

INSTANTIATE_TEST_SUITE_P(Mirrors, DisplayLoss, ::testing::Values(1, 4));

}  // namespace
}  // namespace zelvo
