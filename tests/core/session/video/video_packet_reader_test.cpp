#include "core/session/video/video_packet_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/socket.h"
#include "core/session/session_failure.h"
#include "tests/core/session/control_test_support.h"

namespace zelvo {
namespace {

using test::hexBytes;
using Bytes = std::vector<uint8_t>;

Bytes toBytes(std::span<const uint8_t> span) {
    return {span.begin(), span.end()};
}

// Records what the recorder would be given.
struct RecordingListener : VideoPacketListener {
    struct Config {
        Bytes bytes;
        uint32_t width, height;
    };
    struct Media {
        Bytes payload;
        int64_t pts;
        bool keyFrame;
    };
    void onConfiguration(std::span<const uint8_t> config, uint32_t width,
                         uint32_t height) override {
        configs.push_back({toBytes(config), width, height});
    }
    void onMediaPacket(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) override {
        media.push_back({toBytes(payload), pts, keyFrame});
    }
    std::vector<Config> configs;
    std::vector<Media> media;
};

class VideoPacketReaderTest : public ::testing::Test {
  protected:
    // Writes the bytes as the phone and, when close is set, ends the stream.
    void phoneSends(const std::string& hex, bool close = false) {
        ASSERT_TRUE(platform::sendAll(sockets_.peer.get(), hexBytes(hex)));
        if (close)
            sockets_.peer.reset();
    }
    // Bytes still waiting in the socket, read without blocking.
    std::size_t unread() {
        uint8_t buffer[64];
        const ssize_t got = ::recv(sockets_.ours.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    test::SocketPair sockets_ = test::makeSocketPair();
    RecordingListener listener_;
    VideoPacketReader reader_{sockets_.ours.get(), &listener_};
};

TEST_F(VideoPacketReaderTest, SessionPacketCarriesTheVideoSize) {
    // 1080 x 2400.
    phoneSends("80 00 00 00 00 00 04 38 00 00 09 60");
    const VideoPacket packet = reader_.next();
    ASSERT_TRUE(std::holds_alternative<SessionPacket>(packet));
    EXPECT_EQ(std::get<SessionPacket>(packet).width, 1080u);
    EXPECT_EQ(std::get<SessionPacket>(packet).height, 2400u);
    EXPECT_EQ(reader_.sessionWidth(), 1080u);
    EXPECT_EQ(reader_.sessionHeight(), 2400u);
}

TEST_F(VideoPacketReaderTest, OnlyTheLastConfigurationIsJoinedToTheNextMediaPacket) {
    phoneSends(
        "80 00 00 00 00 00 02 D0 00 00 05 00"           // session 720 x 1280
        "40 00 00 00 00 00 00 00 00 00 00 02 AA AA"     // configuration 1
        "40 00 00 00 00 00 00 00 00 00 00 03 BB BB BB"  // configuration 2
        "20 00 00 00 00 0F 42 40 00 00 00 02 C1 C2"     // key frame at 1 s
        "00 00 00 00 00 0F 45 2E 00 00 00 01 D1");      // frame at 1.00075 s
    ASSERT_TRUE(std::holds_alternative<SessionPacket>(reader_.next()));
    const VideoPacket first = reader_.next();
    ASSERT_TRUE(std::holds_alternative<ConfigurationPacket>(first));
    EXPECT_EQ(toBytes(std::get<ConfigurationPacket>(first).config), hexBytes("AA AA"));
    ASSERT_TRUE(std::holds_alternative<ConfigurationPacket>(reader_.next()));

    const VideoPacket key = reader_.next();
    ASSERT_TRUE(std::holds_alternative<MediaPacket>(key));
    const MediaPacket& keyMedia = std::get<MediaPacket>(key);
    EXPECT_EQ(toBytes(keyMedia.data), hexBytes("BB BB BB C1 C2"));
    EXPECT_EQ(toBytes(keyMedia.payload), hexBytes("C1 C2"));
    EXPECT_EQ(keyMedia.pts, 1000000);
    EXPECT_TRUE(keyMedia.keyFrame);

    const VideoPacket next = reader_.next();
    ASSERT_TRUE(std::holds_alternative<MediaPacket>(next));
    EXPECT_EQ(toBytes(std::get<MediaPacket>(next).data), hexBytes("D1"));
    EXPECT_EQ(std::get<MediaPacket>(next).pts, 1000750);
    EXPECT_FALSE(std::get<MediaPacket>(next).keyFrame);

    ASSERT_EQ(listener_.configs.size(), 2u);
    EXPECT_EQ(listener_.configs[0].bytes, hexBytes("AA AA"));
    EXPECT_EQ(listener_.configs[1].bytes, hexBytes("BB BB BB"));
    EXPECT_EQ(listener_.configs[1].width, 720u);
    EXPECT_EQ(listener_.configs[1].height, 1280u);
    ASSERT_EQ(listener_.media.size(), 2u);
    EXPECT_EQ(listener_.media[0].payload, hexBytes("C1 C2"));
    EXPECT_EQ(listener_.media[0].pts, 1000000);
    EXPECT_TRUE(listener_.media[0].keyFrame);
    EXPECT_EQ(listener_.media[1].payload, hexBytes("D1"));
}

TEST_F(VideoPacketReaderTest, PresentationTimeUsesTheLow61Bits) {
    // Every time bit set, key frame bit clear.
    phoneSends("1F FF FF FF FF FF FF FF 00 00 00 01 00");
    const VideoPacket packet = reader_.next();
    ASSERT_TRUE(std::holds_alternative<MediaPacket>(packet));
    EXPECT_EQ(std::get<MediaPacket>(packet).pts, (int64_t{1} << 61) - 1);
    EXPECT_FALSE(std::get<MediaPacket>(packet).keyFrame);
}

TEST_F(VideoPacketReaderTest, BadLengthsEndTheStreamBeforeReadingThePayload) {
    for (const char* length : {"00 00 00 00", "04 00 00 01", "FF FF FF FF"}) {
        SCOPED_TRACE(length);
        phoneSends(std::string("00 00 00 00 00 00 00 00 ") + length + " 01 02 03");
        EXPECT_EQ(std::get<SessionFailure>(reader_.next()), SessionFailure::invalidVideoData);
        EXPECT_EQ(unread(), 3u);
    }
    // A configuration packet is checked the same way.
    phoneSends("40 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(std::get<SessionFailure>(reader_.next()), SessionFailure::invalidVideoData);
    EXPECT_TRUE(listener_.configs.empty());
    EXPECT_TRUE(listener_.media.empty());
}

TEST_F(VideoPacketReaderTest, LargestLengthIsAcceptedAndThenNeedsItsBytes) {
    // 0x4000000 passes the check; the stream ends before the payload.
    phoneSends("00 00 00 00 00 00 00 00 04 00 00 00 01 02", true);
    EXPECT_EQ(std::get<SessionFailure>(reader_.next()), SessionFailure::phoneDisconnected);
}

TEST_F(VideoPacketReaderTest, ShortOrClosedStreamsMeanDisconnected) {
    for (const char* bytes : {"", "80 00 00 00 00 00", "00 00 00 00 00 00 00 00 00 00 00 04 01 02",
                              "40 00 00 00 00 00 00 00 00 00 00 02 01"}) {
        SCOPED_TRACE(bytes);
        test::SocketPair sockets = test::makeSocketPair();
        ASSERT_TRUE(platform::sendAll(sockets.peer.get(), hexBytes(bytes)));
        sockets.peer.reset();
        VideoPacketReader reader(sockets.ours.get());
        EXPECT_EQ(std::get<SessionFailure>(reader.next()), SessionFailure::phoneDisconnected);
    }
}

// What the frame loop asks before it shows a decoded frame: is a newer one
// already here? Only a whole media packet says yes; nothing is consumed.
TEST_F(VideoPacketReaderTest, TellsWhenAWholeMediaPacketWaits) {
    struct Case {
        const char* waiting;
        bool newer;
    };
    for (const auto& [waiting, newer] : {
             Case{"", false}, Case{"00 00 00 00 00 0F", false},         // part of a header
             Case{"00 00 00 00 00 0F 42 40 00 00 00 03", false},        // header alone
             Case{"00 00 00 00 00 0F 42 40 00 00 00 03 D1 D2", false},  // payload short
             Case{"00 00 00 00 00 0F 42 40 00 00 00 03 D1 D2 D3", true},
             Case{"20 00 00 00 00 0F 42 40 00 00 00 01 D1 00", true},  // key frame and more
             Case{"40 00 00 00 00 00 00 00 00 00 00 01 AA", false},    // configuration
             Case{"80 00 00 00 00 00 04 38 00 00 09 60", false},       // session
         }) {
        SCOPED_TRACE(waiting);
        test::SocketPair sockets = test::makeSocketPair();
        VideoPacketReader reader(sockets.ours.get());
        ASSERT_TRUE(platform::sendAll(sockets.peer.get(), hexBytes(waiting)));
        EXPECT_EQ(reader.mediaPacketWaiting(), newer);
        EXPECT_EQ(reader.mediaPacketWaiting(), newer);  // asking twice reads nothing
    }
}

TEST_F(VideoPacketReaderTest, ShutdownFromAnotherThreadEndsABlockedRead) {
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::shutdownBoth(sockets_.ours.get());
    });
    EXPECT_EQ(std::get<SessionFailure>(reader_.next()), SessionFailure::phoneDisconnected);
    stopper.join();
}

}  // namespace
}  // namespace zelvo
