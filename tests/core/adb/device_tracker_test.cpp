#include "core/adb/device_tracker.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "core/adb/host_protocol.h"
#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/scripted_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Collects what the tracker reports and the adb commands it runs.
struct Recorder {
    std::mutex mutex;
    std::vector<DeviceList> lists;
    std::vector<std::string> commands;

    DeviceTracker::Environment environment(uint16_t port) {
        return {
            [this](std::string_view, const AdbCommand& command) -> Result<std::string, AdbFailure> {
                std::string line;
                for (const std::string& word : command)
                    line += (line.empty() ? "" : " ") + word;
                std::lock_guard lock(mutex);
                commands.push_back(line);
                return std::string();
            },
            port};
    }
    DeviceListCallback callback() {
        return [this](DeviceList list) {
            std::lock_guard lock(mutex);
            lists.push_back(std::move(list));
        };
    }
    std::size_t listCount() {
        std::lock_guard lock(mutex);
        return lists.size();
    }
};

// Accepts the tracking request like the adb server; false when it is wrong.
bool acceptTracking(int fd) {
    char request[24];
    if (!platform::recvExact(fd, request, sizeof request))
        return false;
    if (std::string_view(request, sizeof request) != "0014host:track-devices-l")
        return false;
    return platform::sendAll(fd, "OKAY");
}

TEST(DeviceTracker, ReportsListsAndOneEmptyListPerLostConnection) {
    std::promise<void> release;
    auto released = release.get_future().share();
    test::ScriptedServer server([&](int fd, int index) {
        if (!acceptTracking(fd))
            return;
        if (index == 0) {
            const std::string two = "R58M\tdevice model:A\nemulator-5554 offline\n";
            const std::string framed = *adb::frameRequest(two);
            platform::sendAll(fd, "0000" + framed);
            return;  // connection lost
        }
        platform::sendAll(fd, *adb::frameRequest("R58M device model:A\n"));
        released.wait();
    });
    Recorder recorder;
    DeviceTracker tracker(recorder.callback(), recorder.environment(server.port()));
    tracker.start();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.listCount() >= 4; }));
    tracker.stop();
    release.set_value();

    const std::vector<DeviceList> expected = {
        {},
        {{"R58M", "device", "A"}, {"emulator-5554", "offline", ""}},
        {},
        {{"R58M", "device", "A"}},
    };
    EXPECT_EQ(recorder.lists, expected);
    const std::vector<std::string> commands = {"start-server", "forward --list", "start-server"};
    EXPECT_EQ(recorder.commands, commands);
}

TEST(DeviceTracker, MalformedOrRefusedStreamsEndTheConnection) {
    const std::string replies[] = {
        "FAIL0004nope",  // refused
        "OKAYzzzz",      // not a hex length
        "OKAY0010R58M",  // truncated payload
        "OK",            // truncated status
    };
    for (const auto& reply : replies) {
        test::ScriptedServer server([&](int fd, int index) {
            char request[24];
            platform::recvExact(fd, request, sizeof request);
            if (index == 0)
                platform::sendAll(fd, reply);
        });
        Recorder recorder;
        DeviceTracker tracker(recorder.callback(), recorder.environment(server.port()));
        tracker.start();
        ASSERT_TRUE(test::waitUntil([&] { return recorder.listCount() >= 1; })) << reply;
        tracker.stop();
        EXPECT_EQ(recorder.lists.front(), DeviceList{}) << reply;
        EXPECT_EQ(recorder.lists.size(), 1U) << reply;  // the pause holds off a second try
    }
}

TEST(DeviceTracker, NoServerReportsEmptyListAndRetries) {
    uint16_t port;
    {
        port = test::ScriptedServer([](int, int) {}).port();
    }
    Recorder recorder;
    DeviceTracker tracker(recorder.callback(), recorder.environment(port));
    tracker.start();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.listCount() >= 2; }));
    tracker.stop();
    for (const auto& list : recorder.lists)
        EXPECT_TRUE(list.empty());
}

TEST(DeviceTracker, StopEndsABlockedReceivePromptly) {
    std::promise<void> release;
    auto released = release.get_future().share();
    test::ScriptedServer server([&](int fd, int) {
        if (acceptTracking(fd))
            released.wait();
    });
    Recorder recorder;
    DeviceTracker tracker(recorder.callback(), recorder.environment(server.port()));
    tracker.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.connections() == 1; }));
    auto stopped = std::async(std::launch::async, [&] { tracker.stop(); });
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
    release.set_value();
    stopped.wait();
    EXPECT_EQ(recorder.listCount(), 0U);  // stopping is not a lost connection
}

}  // namespace
}  // namespace zelvo
