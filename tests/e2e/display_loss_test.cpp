// The X server going away under the running program (a logout, a crashed
// display server) while mirrors run: the program ends by itself, soon, with
// a non-zero status of its own rather than a crash, the phones stay
// usable and the adb server keeps none of its forwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "tests/core/session/recording/media_probe.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

// After every Qt header the support headers bring: Xlib's macros break Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

// Presses Ctrl+R (start recording) over the title bar of a phone window, as
// a user's keyboard would: through the X server, which (with no window
// manager) gives keys to the window under the pointer.
bool pressRecordShortcut(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(x, root, &root, &parent, &children, &count);
    bool pressed = false;
    for (unsigned i = 0; i < count && !pressed; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (!XGetWindowAttributes(x, children[i], &attributes) ||
            attributes.map_state != IsViewable || !XFetchName(x, children[i], &name))
            continue;
        const bool phoneWindow = std::string(name) != "Zelvo Mirror";
        XFree(name);
        if (!phoneWindow)
            continue;
        XTestFakeMotionEvent(x, -1, attributes.x + attributes.width / 2, attributes.y + 8, 0);
        const KeyCode control = XKeysymToKeycode(x, XK_Control_L), r = XKeysymToKeycode(x, XK_r);
        XTestFakeKeyEvent(x, control, True, 0);
        XTestFakeKeyEvent(x, r, True, 0);
        XTestFakeKeyEvent(x, r, False, 0);
        XTestFakeKeyEvent(x, control, False, 0);
        pressed = true;
    }
    XSync(x, False);
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(x);
    return pressed;
}

// The recordings the program wrote anywhere under its private home.
std::vector<std::filesystem::path> recordingsUnder(const std::string& home) {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home, ignored)) {
        const auto extension = entry.path().extension();
        if (extension == ".mp4" || extension == ".mkv")
            found.push_back(entry.path());
    }
    return found;
}

// Mirrors `phones` simulated phones in the program (in the caller's private
// home) on an X server of its own, runs `beforeLoss` (given the display), kills that server, and
// reports how the program ended.
Outcome loseTheDisplayWhileMirroring(
    int phones, const std::function<void(const std::string&)>& beforeLoss = {}) {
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
    if (beforeLoss)
        beforeLoss(x.display());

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
    test::PrivateHome home;
    const Outcome outcome = loseTheDisplayWhileMirroring(GetParam());
    EXPECT_EQ(outcome.exitCode, 1) << "a status of its own, not a signal";
}

INSTANTIATE_TEST_SUITE_P(Mirrors, DisplayLoss, ::testing::Values(1, 4));

// A recording running in one of four mirrors when the display goes: its file
// is finished (the default MP4, which is unreadable without its end) and
// holds the recording up to the last seconds.
TEST(DisplayLossRecording, TheRunningRecordingIsFinishedAndReadable) {
    test::PrivateHome privateHome;
    const std::string home = std::getenv("HOME");
    std::chrono::steady_clock::time_point started, lost;
    const Outcome outcome = loseTheDisplayWhileMirroring(4, [&](const std::string& display) {
        // The shortcut acts once the window shows the phone's picture, which
        // four phones on a busy machine may take a while to reach: pressed
        // again only when nothing started.
        bool recording = false;
        for (int attempt = 0; attempt < 4 && !recording; ++attempt) {
            ASSERT_TRUE(pressRecordShortcut(display)) << "no phone window on the display";
            recording = test::waitUntil([&] { return !recordingsUnder(home).empty(); }, 8s);
        }
        ASSERT_TRUE(recording) << "the recording did not start";
        started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(4s);
        lost = std::chrono::steady_clock::now();
    });
    EXPECT_EQ(outcome.exitCode, 1);
    const std::vector<std::filesystem::path> files = recordingsUnder(home);
    ASSERT_EQ(files.size(), 1u);
    const test::ProbedFile probed = test::probeFile(files.front().string());
    EXPECT_TRUE(probed.readable) << files.front();
    const double recorded = std::chrono::duration<double>(lost - started).count();
    EXPECT_GE(probed.duration, recorded - 2.5) << "lost more than the last 2.5 s";
}

}  // namespace
}  // namespace zelvo
