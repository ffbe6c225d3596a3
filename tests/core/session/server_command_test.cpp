#include "core/session/server_command.h"

#include <gtest/gtest.h>

namespace zelvo::server {
namespace {

TEST(ServerCommand, ScidAndRemotePath) {
    EXPECT_EQ(makeScid(0x01ab), "7c3e01ab");
    EXPECT_EQ(makeScid(0), "7c3e0000");
    EXPECT_EQ(makeScid(0xFFFF), "7c3effff");
    EXPECT_EQ(remotePath("7c3e01ab"), "/data/local/tmp/zelvo-mirror-7c3e01ab.jar");
}

TEST(ServerCommand, OptionsInTheirOrder) {
    const std::string head =
        "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e0001.jar app_process / "
        "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e0001 log_level=info audio=false "
        "control=true tunnel_forward=true ";
    SessionOptions defaults;
    EXPECT_EQ(videoServerCommand("7c3e0001", defaults, false),
              (AdbCommand{"shell", head + "max_size=2400 max_fps=65 video_bit_rate=8000000"}));

    SessionOptions all;
    all.maxSize = 1024;
    all.fps = 120;
    all.bitrate = 4000000;
    all.stayAwake = true;
    EXPECT_EQ(videoServerCommand("7c3e0001", all, true),
              (AdbCommand{"shell", head + "max_size=1024 video_codec=h265 stay_awake=true "
                                          "max_fps=130 video_bit_rate=4000000"}));

    const std::pair<int, std::string> fps[] = {
        {0, "max_fps=0 "}, {30, "max_fps=32 "}, {11, "max_fps=11 "}};
    for (const auto& [value, text] : fps) {
        SessionOptions options;
        options.fps = value;
        EXPECT_NE(videoServerCommand("7c3e0001", options, false).at(1).find(text),
                  std::string::npos)
            << value;
    }
}

TEST(ServerCommand, ForwardPortIsTheLeadingNumber) {
    const std::pair<std::string, uint16_t> cases[] = {
        {"27183\n", 27183},
        {"27183", 27183},
        {"", 0},
        {"\n", 0},
        {"error: device 'x' not found\n", 0},
        {"65535\n", 65535},
        {"65536\n", 0},
        {"99999999999999999999\n", 0},
        {" 5000\n", 0},
    };
    for (const auto& [output, port] : cases)
        EXPECT_EQ(parseForwardPort(output), port) << output;
}

TEST(ServerCommand, DeviceNameStopsAtTheFirstZero) {
    char bytes[kDeviceNameSize] = "Pixel Sim";
    EXPECT_EQ(deviceName(bytes), "Pixel Sim");
    std::fill(std::begin(bytes), std::end(bytes), 'x');
    EXPECT_EQ(deviceName(bytes), std::string(64, 'x'));  // full buffer, still terminated
}

}  // namespace
}  // namespace zelvo::server
