#include "core/adb/device_list.h"

#include <gtest/gtest.h>

#include "core/adb/forwards.h"

namespace zelvo {
namespace {

TEST(DeviceList, ParsesTheLongList) {
    const std::pair<std::string, DeviceList> cases[] = {
        {"", {}},
        {"R58M\tdevice usb:1-1 product:x model:SM_A505 device:a transport_id:3\n",
         {{"R58M", "device", "SM_A505"}}},
        {"emulator-5554 offline\n", {{"emulator-5554", "offline", ""}}},
        {"A device model:\n", {{"A", "device", ""}}},
        {"A device model:x model:y\n", {{"A", "device", "y"}}},
        {"A device modelo:z\n", {{"A", "device", ""}}},
        {"R58M device model:A\nR58M unauthorized\n",
         {{"R58M", "device", "A"}, {"R58M", "unauthorized", ""}}},
        {"\n   \nlonely\n10.0.0.2:5555\tdevice", {{"10.0.0.2:5555", "device", ""}}},
    };
    for (const auto& [payload, devices] : cases) {
        EXPECT_EQ(parseDeviceList(payload), devices) << payload;
    }
}

TEST(Forwards, RemovesOnlyOurOwnForwards) {
    std::vector<std::pair<std::string, std::string>> calls;
    const AdbCommandRunner fake =
        [&](std::string_view serial, const AdbCommand& command) -> Result<std::string, AdbFailure> {
        std::string line;
        for (const std::string& word : command)
            line += (line.empty() ? "" : " ") + word;
        calls.emplace_back(serial, line);
        if (line == "forward --list") {
            return std::string(
                "R58M tcp:27183 localabstract:scrcpy_7c3e01ab\n"
                "R58M tcp:5000 tcp:5000\n"
                "10.0.0.2:5555 tcp:40000 localabstract:scrcpy_7c3e0002\n"
                "dangling tcp:1");
        }
        return std::string();
    };
    cleanStaleForwards(fake);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", "forward --list"},
        {"R58M", "forward --remove tcp:27183"},
        {"10.0.0.2:5555", "forward --remove tcp:40000"},
    };
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace zelvo
