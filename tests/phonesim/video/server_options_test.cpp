#include "tools/phone-sim/video/server_options.h"

#include <gtest/gtest.h>

namespace zelvo::sim {
namespace {

TEST(ServerOptions, ReadsTheMirroringCommandLine) {
    auto parsed = parseServerOptions({"5.0.1", "scid=7c3e00a1", "log_level=info", "audio=false",
                                      "control=true", "tunnel_forward=true", "max_size=1024",
                                      "video_codec=h265", "stay_awake=true", "max_fps=65",
                                      "video_bit_rate=8000000"});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const ServerOptions& o = parsed.value();
    EXPECT_EQ(o.socketName(), "scrcpy_7c3e00a1");
    EXPECT_TRUE(o.video);
    EXPECT_FALSE(o.audio);
    EXPECT_TRUE(o.control);
    EXPECT_TRUE(o.tunnelForward);
    EXPECT_EQ(o.maxSize, 1024);
    EXPECT_EQ(o.videoCodec, VideoCodec::H265);
    EXPECT_TRUE(o.stayAwake);
    EXPECT_EQ(o.maxFps, 65);
    EXPECT_EQ(o.videoBitRate, 8000000);
}

TEST(ServerOptions, ReadsTheRecordingCommandLine) {
    auto parsed = parseServerOptions(
        {"5.0.1", "scid=7c3e0002", "log_level=warn", "video=false", "audio_codec=aac",
         "audio_bit_rate=160000", "audio_source=playback", "audio_dup=true", "control=true",
         "clipboard_autosync=false", "power_on=false", "tunnel_forward=true", "show_touches=true"});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const ServerOptions& o = parsed.value();
    EXPECT_FALSE(o.video);
    EXPECT_TRUE(o.audio);  // audio is on unless turned off
    EXPECT_EQ(o.audioBitRate, 160000);
    EXPECT_EQ(o.audioSource, "playback");
    EXPECT_TRUE(o.audioDup);
    EXPECT_FALSE(o.clipboardAutosync);
    EXPECT_FALSE(o.powerOn);
    EXPECT_TRUE(o.showTouches);
    EXPECT_EQ(o.logLevel, "warn");
}

TEST(ServerOptions, RefusesWhatTheServerCannotRun) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "version"},
        {{"4.0", "scid=7c3e0001"}, "version"},
        {{"5.0.1", "bogus=1"}, "Unknown server option: bogus"},
        {{"5.0.1", "audio=yes"}, "Invalid value for audio=yes"},
        {{"5.0.1", "max_size=-8"}, "Invalid value"},
        {{"5.0.1", "max_fps=6x"}, "Invalid value"},
        {{"5.0.1", "video_codec=av1"}, "Invalid value"},
        {{"5.0.1", "tunnel_forward"}, "key=value"},
        {{"5.0.1", "scid=7C3E0001"}, "Invalid scid"},
    };
    for (const auto& [args, message] : cases) {
        auto parsed = parseServerOptions(args);
        ASSERT_FALSE(parsed.ok()) << (args.empty() ? "" : args.back());
        EXPECT_NE(parsed.error().find(message), std::string::npos) << parsed.error();
    }
}

TEST(ServerOptions, NegotiatedSizeLimitsTheLongerSideInMultiplesOfEight) {
    struct Case {
        VideoSize display;
        int maxSize;
        VideoSize expected;
    };
    const Case cases[] = {
        {{1080, 2400}, 0, {1080, 2400}},    {{1080, 2400}, 800, {360, 800}},
        {{1080, 2400}, 1000, {448, 1000}},  {{2400, 1080}, 800, {800, 360}},
        {{1080, 2400}, 3000, {1080, 2400}}, {{721, 1603}, 0, {720, 1600}},
        {{1080, 2400}, 1023, {456, 1016}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(negotiatedVideoSize(c.display, c.maxSize), c.expected)
            << c.display.width << "x" << c.display.height << " max " << c.maxSize;
    }
}

}  // namespace
}  // namespace zelvo::sim
