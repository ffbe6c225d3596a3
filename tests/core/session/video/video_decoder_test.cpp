#include "core/session/video/video_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/platform/socket.h"
#include "core/session/session_failure.h"
#include "core/session/video/last_video_frame.h"
#include "core/session/video/video_packet_reader.h"
#include "tests/core/session/control_test_support.h"
#include "tests/core/session/video/test_stream.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace zelvo {
namespace {

using Size = std::pair<int, int>;

// A studio-range colour that survives encoding without clipping.
constexpr uint8_t kY = 120, kU = 100, kV = 170;

int sampleAtCentre(const AVFrame& frame, int plane) {
    const int x = (plane == 0 ? frame.width : frame.width / 2) / 2;
    const int y = (plane == 0 ? frame.height : frame.height / 2) / 2;
    return frame.data[plane][y * frame.linesize[plane] + x];
}

// Runs the phone's bytes through reader and decoder as the session thread
// does and collects what comes out.
struct DecodeRun {
    std::vector<Size> sizeChanges;
    int frames = 0;
    int refused = 0;
    std::vector<Size> frameSizes;
    std::vector<int> centreY, centreU, centreV;
    std::optional<SessionFailure> end;
};

DecodeRun decodeWire(VideoCodec codec, const std::vector<uint8_t>& wire, LastVideoFrame* last) {
    DecodeRun run;
    VideoDecoder decoder([&run](int w, int h) { run.sizeChanges.emplace_back(w, h); }, last);
    EXPECT_TRUE(decoder.open(codec, HardwareDecoding::Off).ok());
    test::SocketPair sockets = test::makeSocketPair();
    std::thread phone([&] {
        platform::sendAll(sockets.peer.get(), wire);
        sockets.peer.reset();
    });
    VideoPacketReader reader(sockets.ours.get());
    for (;;) {
        const VideoPacket packet = reader.next();
        if (const auto* failure = std::get_if<SessionFailure>(&packet)) {
            run.end = *failure;
            break;
        }
        const auto* media = std::get_if<MediaPacket>(&packet);
        if (!media)
            continue;
        if (decoder.send(media->data, media->pts) != VideoDecoder::SendResult::Sent) {
            ++run.refused;
            continue;
        }
        while (const AVFrame* frame = decoder.receive()) {
            ++run.frames;
            run.frameSizes.emplace_back(frame->width, frame->height);
            run.centreY.push_back(sampleAtCentre(*frame, 0));
            run.centreU.push_back(sampleAtCentre(*frame, 1));
            run.centreV.push_back(sampleAtCentre(*frame, 2));
        }
    }
    phone.join();
    return run;
}

void expectNear(const std::vector<int>& samples, int expected) {
    for (int sample : samples)
        EXPECT_LE(std::abs(sample - expected), 3) << sample << " vs " << expected;
}

class VideoDecoderTest : public ::testing::TestWithParam<VideoCodec> {};

TEST_P(VideoDecoderTest, DecodesEveryFrameOfAPhoneStream) {
    const auto stream = test::encodeStream(GetParam(), 360, 640, 6, test::solidColour(kY, kU, kV));
    ASSERT_TRUE(stream) << "encoder missing";
    ASSERT_EQ(stream->packets.size(), 6u);

    LastVideoFrame last;
    const DecodeRun run = decodeWire(GetParam(), test::wireBytes(*stream), &last);
    EXPECT_EQ(run.end, SessionFailure::phoneDisconnected);
    EXPECT_EQ(run.refused, 0);
    // Low delay: every packet gives its frame at once, none is left over.
    EXPECT_EQ(run.frames, 6);
    EXPECT_EQ(run.frameSizes, std::vector<Size>(6, Size(360, 640)));
    EXPECT_EQ(run.sizeChanges, std::vector<Size>{Size(360, 640)});
    expectNear(run.centreY, kY);
    expectNear(run.centreU, kU);
    expectNear(run.centreV, kV);

    const FramePtr kept = last.take();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 360);
    EXPECT_EQ(kept->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(kept->pts, stream->packets.back().pts);
    last.clear();
    EXPECT_FALSE(last.take());
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderTest,
                         ::testing::Values(VideoCodec::H264, VideoCodec::H265),
                         [](const auto& param) {
                             return param.param == VideoCodec::H264 ? "H264" : "H265";
                         });

TEST(VideoDecoderRotation, NewSizePostsOneNotification) {
    const auto portrait =
        test::encodeStream(VideoCodec::H264, 360, 640, 3, test::solidColour(kY, kU, kV));
    const auto landscape =
        test::encodeStream(VideoCodec::H264, 640, 360, 3, test::solidColour(kY, kU, kV));
    ASSERT_TRUE(portrait && landscape);
    // Rotation: a new session and configuration packet, then frames of the
    // new size.
    std::vector<uint8_t> wire = test::wireBytes(*portrait);
    const std::vector<uint8_t> more = test::wireBytes(*landscape);
    wire.insert(wire.end(), more.begin(), more.end());

    const DecodeRun run = decodeWire(VideoCodec::H264, wire, nullptr);
    EXPECT_EQ(run.frames, 6);
    EXPECT_EQ(run.sizeChanges, (std::vector<Size>{{360, 640}, {640, 360}}));
}

TEST_P(VideoDecoderTest, KeyFrameWithoutItsConfigurationIsRefused) {
    const auto stream = test::encodeStream(GetParam(), 320, 320, 1, test::solidColour(kY, kU, kV));
    ASSERT_TRUE(stream);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(GetParam(), HardwareDecoding::Off).ok());
    // The parameter sets never arrived, as when the machine cannot decode
    // what the phone sends.
    EXPECT_EQ(decoder.send(stream->packets[0].payload, 0), VideoDecoder::SendResult::Refused);
    EXPECT_EQ(decoder.receive(), nullptr);
    EXPECT_EQ(decoder.frameWidth(), 0);
}

TEST(VideoDecoderRefusal, OnlyAnH265RefusalBeforeTheFirstFrameEndsTheAttempt) {
    EXPECT_EQ(failureForRefusedPacket(VideoCodec::H265, false), SessionFailure::noH265);
    EXPECT_EQ(failureForRefusedPacket(VideoCodec::H265, true), std::nullopt);
    EXPECT_EQ(failureForRefusedPacket(VideoCodec::H264, false), std::nullopt);
    EXPECT_EQ(failureForRefusedPacket(VideoCodec::H264, true), std::nullopt);
}

TEST(VideoDecoderOpen, SoftwareDecoderOpensAndReportsIt) {
    VideoDecoder decoder;
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(decoder.send(std::vector<uint8_t>{0, 0, 1}, 0), VideoDecoder::SendResult::Refused);
    ASSERT_TRUE(decoder.open(VideoCodec::H264, HardwareDecoding::Off).ok());
    EXPECT_TRUE(decoder.isOpen());
    EXPECT_FALSE(decoder.usesHardware());
    EXPECT_EQ(decoder.codec(), VideoCodec::H264);
}

}  // namespace
}  // namespace zelvo
