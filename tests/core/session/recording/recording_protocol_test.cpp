// What a recording reads from the phone and the command line of its sound
// server, byte for byte.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "core/platform/socket.h"
#include "core/platform/unique_fd.h"
#include "core/session/recording/audio_packet_reader.h"
#include "core/session/recording/recording_server.h"

namespace zelvo {
namespace {

TEST(PhoneFactsTest, ApiLevelAndTouchesFromTheProbe) {
    const struct {
        const char* output;
        int api;
        bool touches;
    } cases[] = {
        {"33\n1\n", 33, true},    {"29\nnull\n", 29, false},
        {"34\n0\r\n", 34, false}, {"30\n1  \r\n", 30, true},
        {"31", 31, false},        {"error: closed\n", 0, false},
        {"", 0, false},           {"34\n1\n1\n", 34, false},
    };
    for (const auto& c : cases) {
        const auto facts = recording::parsePhoneFacts(c.output);
        EXPECT_EQ(facts.apiLevel, c.api) << c.output;
        EXPECT_EQ(facts.touchesWereOn, c.touches) << c.output;
    }
}

TEST(RecordingServerCommandTest, SoundSourceFollowsTheApiLevel) {
    const std::string head =
        "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e00ff.jar app_process / "
        "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e00ff log_level=warn video=false";
    const std::string tail =
        " control=true clipboard_autosync=false power_on=false tunnel_forward=true show_touches=";
    const auto shell = [](std::string line) { return AdbCommand{"shell", std::move(line)}; };
    EXPECT_EQ(
        recording::serverCommand("7c3e00ff", 33, true, false),
        shell(head + " audio_codec=aac audio_bit_rate=160000 audio_source=playback audio_dup=true" +
              tail + "true"));
    EXPECT_EQ(recording::serverCommand("7c3e00ff", 31, true, true),
              shell(head + " audio_codec=aac audio_bit_rate=160000 audio_source=output" + tail +
                    "false"));
    EXPECT_EQ(recording::serverCommand("7c3e00ff", 29, false, false),
              shell(head + " audio=false" + tail + "true"));
}

// The phone's end of a socket pair: the test writes, the reader reads.
struct AudioSocket {
    platform::UniqueFd ours;
    platform::UniqueFd phone;
    AudioSocket() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ours = platform::UniqueFd(fds[0]);
        phone = platform::UniqueFd(fds[1]);
    }
    void send(std::vector<uint8_t> bytes) { ASSERT_TRUE(platform::sendAll(phone.get(), bytes)); }
};

const std::vector<uint8_t> kAacId{0x00, 0x61, 0x61, 0x63};
const std::vector<uint8_t> kConfigPacket{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x11, 0x90};

TEST(AudioPacketReaderTest, ReadsTheConfigurationThenFrames) {
    AudioSocket socket;
    socket.send(kAacId);
    socket.send(kConfigPacket);
    // A frame of 3 bytes at 1 s, then a repeated configuration.
    socket.send({0x00, 0, 0, 0, 0, 0x0F, 0x42, 0x40, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC});
    socket.send(kConfigPacket);
    AudioPacketReader reader(socket.ours.get());
    EXPECT_EQ(reader.readConfiguration(), (std::vector<uint8_t>{0x11, 0x90}));
    auto frame = reader.next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pts, 1000000);
    EXPECT_FALSE(frame->config);
    EXPECT_EQ(std::vector<uint8_t>(frame->payload.begin(), frame->payload.end()),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    auto again = reader.next();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->config);
    socket.phone.reset();
    EXPECT_FALSE(reader.next());
}

TEST(AudioPacketReaderTest, AHeadThatIsNotAacGivesNoConfiguration) {
    const std::vector<std::vector<uint8_t>> heads = {
        {0x6F, 0x70, 0x75, 0x73, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x11, 0x90},  // "opus"
        {0x00, 0x61, 0x61, 0x63, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x11,
         0x90},                                                                 // no config bit
        {0x00, 0x61, 0x61, 0x63, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // length 0
        {0x00, 0x61, 0x61, 0x63, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00},  // 4096
        {0x00, 0x61, 0x61},                                                     // cut short
    };
    for (const auto& head : heads) {
        AudioSocket socket;
        socket.send(head);
        socket.phone.reset();
        EXPECT_TRUE(AudioPacketReader(socket.ours.get()).readConfiguration().empty());
    }
}

TEST(AudioPacketReaderTest, ABadLengthEndsTheStreamWithoutReadingOn) {
    const std::vector<std::vector<uint8_t>> headers = {
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},           // length 0
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 0x10, 0x00, 0x01},  // 1 MiB + 1
    };
    for (const auto& header : headers) {
        AudioSocket socket;
        socket.send(header);
        socket.send(std::vector<uint8_t>(64, 0x55));
        AudioPacketReader reader(socket.ours.get());
        EXPECT_FALSE(reader.next());
    }
    // Exactly 1 MiB is still a packet.
    AudioSocket socket;
    socket.send({0, 0, 0, 0, 0, 0, 0, 1, 0, 0x10, 0x00, 0x00});
    std::thread writer([&] { socket.send(std::vector<uint8_t>(0x100000, 0x55)); });
    AudioPacketReader reader(socket.ours.get());
    const auto big = reader.next();
    writer.join();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->payload.size(), 0x100000U);
}

}  // namespace
}  // namespace zelvo
