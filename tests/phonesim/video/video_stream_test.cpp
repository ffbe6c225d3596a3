// The video socket end to end: handshake, packets, decoding, pacing, rotation.
#include <gmock/gmock.h>

#include "tests/phonesim/video/server_fixture.h"
#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/stream_format.h"

namespace zelvo::sim::test {
namespace {

struct Mirror {
    StreamClient video;
    StreamClient control;
};

// Annex-B: every payload begins with a start code, 00 00 01 or 00 00 00 01.
MATCHER(StartsWithStartCode, "starts with an Annex-B start code") {
    if (arg.size() < 4 || arg[0] != 0 || arg[1] != 0)
        return false;
    return arg[2] == 1 || (arg[2] == 0 && arg[3] == 1);
}

std::vector<uint8_t> bytesOf(const std::array<uint8_t, 4>& a) {
    return {a.begin(), a.end()};
}

class VideoStreamTest : public ServerFixture {
  protected:
    // Connects video then control, as the PC does, and checks the header.
    Mirror connectMirror(uint32_t codecId = kCodecIdH264) {
        StreamClient video = connect();
        EXPECT_TRUE(video.readBytes(1, 2s).has_value()) << "no ready byte";
        StreamClient control = connect();
        auto name = video.readBytes(64, 2s);
        auto codec = video.readBytes(4, 2s);
        EXPECT_TRUE(name && codec);
        if (name && codec) {
            std::vector<uint8_t> expectedName(64, 0);
            std::string model = "Pixel_Sim";
            std::copy(model.begin(), model.end(), expectedName.begin());
            EXPECT_EQ(*name, expectedName);
            EXPECT_EQ(*codec, bytesOf(encodeCodecId(codecId)));
        }
        return {std::move(video), std::move(control)};
    }

    // Reads packets until one decodes into a picture; keeps what it read.
    std::optional<Picture> nextPicture(StreamClient& video, TestDecoder& decoder,
                                       std::vector<StreamPacket>* seen = nullptr) {
        for (int i = 0; i < 20; ++i) {
            auto packet = video.readPacket(3s);
            if (!packet)
                return std::nullopt;
            if (seen)
                seen->push_back(*packet);
            auto pictures = decoder.feed(*packet);
            if (!pictures.empty())
                return pictures.back();
        }
        return std::nullopt;
    }

    // Session, configuration and key frame of the given size, decoded.
    void expectNewSession(StreamClient& video, TestDecoder& decoder, uint32_t width,
                          uint32_t height) {
        std::vector<StreamPacket> packets;
        auto picture = nextPicture(video, decoder, &packets);
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_TRUE(packets[0].session);
        EXPECT_EQ(packets[0].width, width);
        EXPECT_EQ(packets[0].height, height);
        EXPECT_TRUE(packets[1].config);
        EXPECT_THAT(packets[1].payload, StartsWithStartCode());
        EXPECT_TRUE(packets[2].keyFrame);
        EXPECT_EQ(picture->width, static_cast<int>(width));
        EXPECT_EQ(picture->height, static_cast<int>(height));
    }
};

struct CodecCase {
    const char* option;
    uint32_t codecId;
    AVCodecID decoder;
    friend void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.option; }
};

class VideoCodecTest : public VideoStreamTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(VideoCodecTest, HandshakeThenSessionConfigurationAndKeyFrameThatDecode) {
    phone.screen().setStill(true);
    int64_t before = monotonicMicros();
    startServer({"audio=false", "max_size=800", GetParam().option});
    Mirror mirror = connectMirror(GetParam().codecId);
    TestDecoder decoder(GetParam().decoder);
    std::vector<StreamPacket> packets;
    auto picture = nextPicture(mirror.video, decoder, &packets);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_TRUE(packets[0].session);
    EXPECT_EQ(packets[0].width, 360u);
    EXPECT_EQ(packets[0].height, 800u);
    EXPECT_TRUE(packets[1].config && !packets[1].keyFrame);
    EXPECT_THAT(packets[1].payload, StartsWithStartCode());
    EXPECT_TRUE(packets[2].keyFrame && !packets[2].config);
    EXPECT_THAT(packets[2].payload, StartsWithStartCode());
    // Presentation times are CLOCK_MONOTONIC microseconds at capture.
    EXPECT_GE(packets[2].ptsMicros, before);
    EXPECT_LE(packets[2].ptsMicros, monotonicMicros());
    EXPECT_EQ(picture->width, 360);
    EXPECT_EQ(picture->height, 800);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, VideoCodecTest,
    ::testing::Values(CodecCase{"video_codec=h264", kCodecIdH264, AV_CODEC_ID_H264},
                      CodecCase{"video_codec=h265", kCodecIdH265, AV_CODEC_ID_HEVC}),
    [](const auto& param) { return std::string(param.param.option + 12); });

TEST_F(VideoStreamTest, StillScreenSendsFramesOnlyOnChangeAndResetBringsAKeyFrame) {
    phone.screen().setStill(true);
    startServer({"audio=false", "max_size=800"});
    Mirror mirror = connectMirror();
    TestDecoder decoder(AV_CODEC_ID_H264);
    ASSERT_TRUE(nextPicture(mirror.video, decoder).has_value());
    EXPECT_FALSE(mirror.video.readPacket(300ms).has_value()) << "a frame without a change";

    ASSERT_TRUE(mirror.control.send(textMessage("abc")));
    auto changed = mirror.video.readPacket(2s);
    ASSERT_TRUE(changed.has_value());
    EXPECT_FALSE(changed->config || changed->session || changed->keyFrame);
    EXPECT_EQ(decoder.feed(*changed).size(), 1u);

    ASSERT_TRUE(mirror.control.send({0x11}));  // reset video
    auto config = mirror.video.readPacket(2s);
    auto key = mirror.video.readPacket(2s);
    ASSERT_TRUE(config && key);
    EXPECT_TRUE(config->config);
    EXPECT_TRUE(key->keyFrame);
    EXPECT_EQ(decoder.feed(*config).size() + decoder.feed(*key).size(), 1u);
}

TEST_F(VideoStreamTest, MovingScreenKeepsToMaxFps) {
    startServer({"audio=false", "max_size=400", "max_fps=10"});
    Mirror mirror = connectMirror();
    std::vector<int64_t> times;
    auto end = std::chrono::steady_clock::now() + 700ms;
    while (std::chrono::steady_clock::now() < end) {
        auto packet = mirror.video.readPacket(1s);
        ASSERT_TRUE(packet.has_value());
        if (!packet->session && !packet->config)
            times.push_back(packet->ptsMicros);
    }
    ASSERT_GE(times.size(), 4u) << "the moving bar keeps sending frames";
    // 10 fps on a fixed grid of 100 ms slots: each frame goes out in its own
    // slot, however late a wake-up is, so frames i and j lie at least j-i-1
    // whole slots apart. That holds on a loaded machine (a late frame only
    // shortens the gap after it) and fails for anything faster than 10 fps
    // (20 fps: three gaps of 50 ms against two slots) or an unpaced 60 Hz screen.
    for (size_t i = 0; i < times.size(); ++i) {
        for (size_t j = i + 2; j < times.size(); ++j)
            EXPECT_GE(times[j] - times[i], int64_t(j - i - 1) * 100'000 - 2'000)
                << "frames " << i << " and " << j;
    }
}

TEST_F(VideoStreamTest, TouchDrawsADotWhereItLands) {
    phone.screen().setStill(true);
    startServer({"audio=false", "max_size=800"});
    Mirror mirror = connectMirror();
    TestDecoder decoder(AV_CODEC_ID_H264);
    auto before = nextPicture(mirror.video, decoder);
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(mirror.control.send(touchDown(120, 600, 360, 800)));
    auto after = nextPicture(mirror.video, decoder);
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(before->crAt(120, 600), 150);
    EXPECT_GT(after->crAt(120, 600), 190) << "red dot at the touch";
    EXPECT_LT(after->crAt(160, 600), 150) << "only there";
    EXPECT_LT(after->crAt(120, 640), 150);
    EXPECT_EQ(phone.screen().snapshot().dots.back().x, 360);  // 120 of 360 on a 1080 screen
}

struct RotationCase {
    const char* name;
    bool byControlMessage;
    friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
};

class RotationTest : public VideoStreamTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, TurnsTheStreamToLandscapeAndBack) {
    phone.screen().setStill(true);
    startServer({"audio=false", "max_size=800"});
    Mirror mirror = connectMirror();
    TestDecoder decoder(AV_CODEC_ID_H264);
    expectNewSession(mirror.video, decoder, 360, 800);
    auto turn = [&](int rotation) {
        if (GetParam().byControlMessage)
            mirror.control.send({0x0b});
        else
            phone.screen().setRotation(rotation);  // what `wm user-rotation lock N` does
    };
    turn(1);
    expectNewSession(mirror.video, decoder, 800, 360);
    turn(0);
    expectNewSession(mirror.video, decoder, 360, 800);
}

INSTANTIATE_TEST_SUITE_P(Ways, RotationTest,
                         ::testing::Values(RotationCase{"ControlMessage", true},
                                           RotationCase{"UserRotation", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VideoStreamTest, StallHoldsPacketsBack) {
    phone.screen().setStill(true);
    startServer({"audio=false", "max_size=400"});
    Mirror mirror = connectMirror();
    for (int i = 0; i < 3; ++i)  // session, configuration, key frame
        ASSERT_TRUE(mirror.video.readPacket(2s).has_value());
    phone.stallFor(400ms);
    auto stallStart = std::chrono::steady_clock::now();
    phone.screen().insertText("during the stall");
    auto frame = mirror.video.readPacket(2s);
    ASSERT_TRUE(frame.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - stallStart, 350ms);
    EXPECT_LT(frame->ptsMicros, monotonicMicros() - 300'000) << "drawn at once, written late";
}

}  // namespace
}  // namespace zelvo::sim::test
