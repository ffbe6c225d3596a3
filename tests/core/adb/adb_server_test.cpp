// The device tracker against the real adb server, on a port of its own.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "core/adb/adb_runner.h"
#include "core/adb/device_tracker.h"
#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

// Only this test's phone is looked at: a fresh adb server also attaches
// whatever emulator already runs on the machine.
std::string stateOf(const DeviceList& list, const std::string& serial) {
    for (const AdbDevice& device : list) {
        if (device.serial == serial)
            return device.state;
    }
    return {};
}

TEST(AdbServer, TrackerSeesEmptyListAndRecoversAfterServerDies) {
    test::IsolatedAdbServer server;
    test::PhoneSim sim(server);
    std::mutex mutex;
    std::vector<DeviceList> lists;
    DeviceTracker tracker([&](DeviceList list) {
        std::lock_guard lock(mutex);
        lists.push_back(std::move(list));
    });
    auto snapshot = [&] {
        std::lock_guard lock(mutex);
        return lists;
    };
    // The index of the first list after `from` that passes `test`.
    auto firstAfter = [&](std::size_t from, auto test) -> std::optional<std::size_t> {
        const auto now = snapshot();
        for (std::size_t i = from; i < now.size(); ++i) {
            if (test(now[i]))
                return i;
        }
        return std::nullopt;
    };
    tracker.start();
    ASSERT_TRUE(sim.start());
    std::optional<std::size_t> seen;
    ASSERT_TRUE(test::waitUntil([&] {
        seen = firstAfter(
            0, [&](const DeviceList& l) { return stateOf(l, sim.serial()) == "device"; });
        return seen.has_value();
    }));

    server.kill();
    // The loss is one empty list; then the tracker starts the server again and
    // its fresh connection reports a list of its own.
    std::optional<std::size_t> loss;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            loss = firstAfter(*seen + 1, [](const DeviceList& l) { return l.empty(); });
            return loss && snapshot().size() > *loss + 1;
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(platform::connectLoopback(server.port()));
    tracker.stop();
}

// adb's stream leaves a phone that has not accepted this computer "offline";
// the tracker still reports it as "unauthorized", then as "device" once the
// user accepts.
TEST(AdbServer, TrackerReportsAnUnauthorizedPhoneAndItsApproval) {
    test::IsolatedAdbServer server;
    test::PhoneSim::Options options;
    options.unauthorized = true;
    test::PhoneSim sim(server, options);
    std::mutex mutex;
    std::string state;
    DeviceTracker tracker([&](DeviceList list) {
        std::lock_guard lock(mutex);
        state = stateOf(list, sim.serial());
    });
    auto current = [&] {
        std::lock_guard lock(mutex);
        return state;
    };
    tracker.start();
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(test::waitUntil([&] { return current() == "unauthorized"; }));
    ASSERT_TRUE(sim.command("approve"));
    EXPECT_TRUE(test::waitUntil([&] { return current() == "device"; }));
    tracker.stop();
}

TEST(AdbServer, ForwardListOfAFreshServerIsEmpty) {
    test::IsolatedAdbServer server;
    EXPECT_EQ(runAdb("", {"forward", "--list"}).valueOr("x").find_first_not_of("\r\n"),
              std::string::npos);
    EXPECT_NE(runAdb("", {"devices"}).valueOr("").find("List of devices attached"),
              std::string::npos);
}

}  // namespace
}  // namespace zelvo
