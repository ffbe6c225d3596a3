// The device tracker against the real adb server, on a port of its own.
#include <gtest/gtest.h>

#include <mutex>

#include "core/adb/adb_runner.h"
#include "core/adb/device_tracker.h"
#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

TEST(AdbServer, TrackerSeesEmptyListAndRecoversAfterServerDies) {
    test::IsolatedAdbServer server;
    std::mutex mutex;
    std::vector<DeviceList> lists;
    DeviceTracker tracker([&](DeviceList list) {
        std::lock_guard lock(mutex);
        lists.push_back(std::move(list));
    });
    auto count = [&] {
        std::lock_guard lock(mutex);
        return lists.size();
    };
    tracker.start();
    ASSERT_TRUE(test::waitUntil([&] { return count() == 1; }));

    server.kill();
    // One empty list for the loss, then the tracker starts the server again
    // and the fresh connection reports its (empty) list.
    ASSERT_TRUE(test::waitUntil([&] { return count() >= 3; }, std::chrono::seconds(20)));
    EXPECT_TRUE(platform::connectLoopback(server.port()));
    tracker.stop();
    for (const auto& list : lists)
        EXPECT_TRUE(list.empty());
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
        state = list.empty() ? "" : list[0].state;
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
    EXPECT_EQ(runAdb("", "forward --list").find_first_not_of("\r\n"), std::string::npos);
    EXPECT_NE(runAdb("", "devices").find("List of devices attached"), std::string::npos);
}

}  // namespace
}  // namespace zelvo
