// The simulated phone's video server, recording server and clock helper,
// reached exactly as the program reaches them: pushed, forwarded and started
// through the real adb server.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/adb/adb_runner.h"
#include "core/platform/big_endian.h"
#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "core/session/server_command.h"
#include "core/session/video/video_decoder.h"
#include "core/session/video/video_packet_reader.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class ServerThroughAdb : public ::testing::Test {
  protected:
    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
    }

    void TearDown() override {
        if (server)
            server->kill();
    }

    // Pushes the server file, forwards a port to its socket and starts it
    // with the given options; returns the forwarded port.
    uint16_t startServer(const std::string& scid, const std::string& options) {
        const std::string remote = server::remotePath(scid);
        EXPECT_TRUE(
            runAdb(phone->serial(),
                   {"push", platform::programDirectory() + "/zelvo-phone-sim-server.zip", remote}));
        const uint16_t port = server::parseForwardPort(
            runAdb(phone->serial(), {"forward", "tcp:0", "localabstract:scrcpy_" + scid})
                .valueOr(""));
        server = launchAdb(phone->serial(),
                           {"shell", "CLASSPATH=" + remote +
                                         " app_process / com.genymobile.scrcpy.Server 5.0.1 scid=" +
                                         scid + " " + options},
                           true, false, false);
        return port;
    }

    // Connects like the program: retries until the ready byte arrives.
    platform::UniqueFd connectWithReadyByte(uint16_t port) {
        for (int i = 0; i < 100; ++i) {
            platform::UniqueFd fd = platform::connectLoopback(port);
            char ready;
            if (fd && platform::recvExact(fd.get(), &ready, 1))
                return fd;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::unique_ptr<platform::ChildProcess> server;
};

TEST_F(ServerThroughAdb, VideoStreamsDecodeInBothCodecs) {
    for (const bool h265 : {false, true}) {
        SCOPED_TRACE(h265 ? "h265" : "h264");
        SessionOptions options;
        const std::string scid = h265 ? "7c3e0265" : "7c3e0264";
        const std::string command = server::videoServerCommand(scid, options, h265).at(1);
        const uint16_t port =
            startServer(scid, command.substr(command.find("log_level=")));  // after scid=
        ASSERT_NE(port, 0);
        platform::UniqueFd video = connectWithReadyByte(port);
        ASSERT_TRUE(video);
        platform::UniqueFd control = platform::connectLoopback(port);
        ASSERT_TRUE(control);

        char name[server::kDeviceNameSize];
        uint8_t codec[4];
        ASSERT_TRUE(platform::recvExact(video.get(), name, sizeof name));
        ASSERT_TRUE(platform::recvExact(video.get(), codec, sizeof codec));
        EXPECT_EQ(server::deviceName(name), "Pixel_Sim");
        EXPECT_EQ(readBigEndian<uint32_t>(codec), h265 ? server::kCodecH265 : server::kCodecH264);

        VideoPacketReader reader(video.get());
        VideoDecoder decoder;
        ASSERT_TRUE(
            decoder.open(h265 ? VideoCodec::H265 : VideoCodec::H264, HardwareDecoding::Off).ok());
        ASSERT_TRUE(std::holds_alternative<SessionPacket>(reader.next()));
        EXPECT_EQ(reader.sessionWidth(), 360U);
        EXPECT_EQ(reader.sessionHeight(), 800U);
        ASSERT_TRUE(std::holds_alternative<ConfigurationPacket>(reader.next()));
        auto packet = reader.next();
        auto* media = std::get_if<MediaPacket>(&packet);
        ASSERT_NE(media, nullptr);
        EXPECT_TRUE(media->keyFrame);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        EXPECT_NEAR(static_cast<double>(media->pts) / 1e6, static_cast<double>(now.tv_sec), 5.0);
        ASSERT_EQ(decoder.send(media->data, media->pts), VideoDecoder::SendResult::Sent);
        const AVFrame* frame = decoder.receive();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(decoder.frameWidth(), 360);
        EXPECT_EQ(decoder.frameHeight(), 800);

        // Closing both sockets ends the server, as on a phone.
        video.reset();
        control.reset();
        EXPECT_TRUE(server->waitFor(5s));
        server.reset();
    }
}

TEST_F(ServerThroughAdb, RecordingServerWithAudioAndTouches) {
    ASSERT_EQ(phone->shell("settings get system show_touches").output, "0\n");
    const uint16_t port =
        startServer("7c3e0aac",
                    "log_level=warn video=false audio_codec=aac audio_bit_rate=160000 "
                    "audio_source=playback audio_dup=true control=true clipboard_autosync=false "
                    "power_on=false tunnel_forward=true show_touches=true");
    ASSERT_NE(port, 0);
    platform::UniqueFd audio = connectWithReadyByte(port);
    ASSERT_TRUE(audio);
    platform::UniqueFd control = platform::connectLoopback(port);
    ASSERT_TRUE(control);

    char name[server::kDeviceNameSize];
    uint8_t codec[4];
    uint8_t header[video::kHeaderSize];
    ASSERT_TRUE(platform::recvExact(audio.get(), name, sizeof name));
    ASSERT_TRUE(platform::recvExact(audio.get(), codec, sizeof codec));
    EXPECT_EQ(readBigEndian<uint32_t>(codec), 0x00616163U);  // "aac"
    ASSERT_TRUE(platform::recvExact(audio.get(), header, sizeof header));
    EXPECT_TRUE(header[0] & 0x40);  // configuration packet
    const uint32_t length = readBigEndian<uint32_t>(header + 8);
    ASSERT_EQ(length, 2U);  // AudioSpecificConfig: AAC-LC, 48 kHz, stereo
    uint8_t config[2];
    ASSERT_TRUE(platform::recvExact(audio.get(), config, sizeof config));
    EXPECT_EQ(config[0], 0x11);
    EXPECT_EQ(config[1], 0x90);
    EXPECT_EQ(phone->shell("settings get system show_touches").output, "1\n");

    audio.reset();
    control.reset();
    EXPECT_TRUE(server->waitFor(5s));
    EXPECT_EQ(phone->shell("settings get system show_touches").output, "0\n");
}

TEST_F(ServerThroughAdb, ClockHelperAnswersWithTheMonotonicClock) {
    EXPECT_TRUE(runAdb(phone->serial(), {"push", platform::programDirectory() + "/zelvo-reloj.dex",
                                         "/data/local/tmp/zelvo-mirror-reloj.dex"}));
    server = launchAdb(
        phone->serial(),
        {"shell", "-T", "CLASSPATH=/data/local/tmp/zelvo-mirror-reloj.dex app_process / Reloj"},
        true, true, true);
    ASSERT_TRUE(server);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::write(server->stdinWrite().get(), "t\n", 2), 2);
        std::string line;
        char c;
        while (::read(server->stdoutRead().get(), &c, 1) == 1 && c != '\n')
            line.push_back(c);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double ours =
            static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        ASSERT_FALSE(line.empty());
        EXPECT_NEAR(std::stod(line) / 1e9, ours, 1.0) << line;
    }
    server->stdinWrite().reset();  // the helper ends with its input
    EXPECT_TRUE(server->waitFor(5s));
}

// A server still waiting for its first connection when the cable is pulled
// does not stay behind on the phone (found by the fault campaign: pulled while
// a mirror connected, the phone kept one server per pull until it was
// switched off).
TEST_F(ServerThroughAdb, AServerWaitingForItsFirstConnectionEndsWhenTheCableIsPulled) {
    startServer("7c3e00aa", "log_level=info audio=false control=true tunnel_forward=true");
    const auto servers = [&] {
        int count = 0;
        for (const auto& program : phone->state()["programs"].toArray())
            count += program.toObject()["class"] == "com.genymobile.scrcpy.Server";
        return count;
    };
    ASSERT_TRUE(test::waitUntil([&] { return servers() == 1; }));
    ASSERT_TRUE(phone->command("unplug"));
    EXPECT_TRUE(test::waitUntil([&] { return servers() == 0; }, 5s));
    ASSERT_TRUE(phone->command("plug"));
}

// Arguments reach adb one by one: a folder whose name holds a quote and a
// blank pushes the right file to the right place.
TEST_F(ServerThroughAdb, PushFromAFolderNamedWithAQuoteAndABlank) {
    const auto folder = std::filesystem::temp_directory_path() / "zelvo a\"b c";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "server file") << "the right file";
    const auto pushed = runAdb(
        phone->serial(), {"push", (folder / "server file").string(), "/data/local/tmp/x y.jar"});
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(phone->shell("cat '/data/local/tmp/x y.jar'").output, "the right file");
}

}  // namespace
}  // namespace zelvo
