// Video pipeline benchmark, in one run on this machine:
//
//  1. Decode capacity: our decoder set-up (software, slice threads, low
//     delay) against plain single-thread FFmpeg decoding of the same packets.
//  2. Per-frame time from "packet fully received" to "frame presented and
//     finished by the GPU", through reader, decoder and OpenGL output, with
//     the phone's packets arriving at 60 fps on a socket.
//
// The stream is 1080 x 2400 H.264 made once at start with libx264. Needs an
// X display with OpenGL: xvfb-run -a -s "-screen 0 1280x1024x24" video_pipeline_bench

#include <pthread.h>
#include <time.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/socket.h"
#include "core/session/video/video_decoder.h"
#include "core/session/video/video_output.h"
#include "core/session/video/video_packet_reader.h"
#include "tests/core/session/control_test_support.h"
#include "tests/core/session/video/test_stream.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace zelvo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 2400, kFrames = 240;
// The phone window's video area the frames are scaled into.
constexpr int kAreaWidth = 450, kAreaHeight = 1000;
constexpr int kRounds = 3;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A phone-like picture: a gradient background with a bright block and a
// band of noise that move every frame, so every frame carries new detail.
void movingPicture(AVFrame& frame, int index) {
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.data[0] + y * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) {
            const bool block = std::abs(x - (index * 7) % frame.width) < 120 &&
                               std::abs(y - (index * 13) % frame.height) < 120;
            const bool noise = (y + index * 9) % frame.height < 200;
            const auto hash = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u ^ index * 97u);
            row[x] = block   ? 230
                     : noise ? static_cast<uint8_t>(16 + hash % 200)
                             : static_cast<uint8_t>(16 + (x + y + index) % 200);
        }
    }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (frame.height + 1) / 2; ++y)
            std::memset(frame.data[plane] + y * frame.linesize[plane],
                        static_cast<int>(100 + plane * 30 + (y + index) % 20),
                        static_cast<std::size_t>(frame.linesize[plane]));
}

// The access units as the decoder gets them: the configuration joined to
// the first packet.
std::vector<std::vector<uint8_t>> accessUnits(const test::EncodedStream& stream) {
    std::vector<std::vector<uint8_t>> units;
    for (const test::EncodedPacket& packet : stream.packets)
        units.push_back(packet.payload);
    units.front().insert(units.front().begin(), stream.config.begin(), stream.config.end());
    return units;
}

// Plain FFmpeg: default options, one thread.
double referenceDecodeFps(const std::vector<std::vector<uint8_t>>& units) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return 0;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    int frames = 0;
    const auto start = Clock::now();
    const auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0)
            ++frames;
    };
    for (const auto& unit : units) {
        av_new_packet(packet.get(), static_cast<int>(unit.size()));
        std::memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return frames * 1000.0 / millisecondsSince(start);
}

double ourDecodeFps(const std::vector<std::vector<uint8_t>>& units) {
    VideoDecoder decoder;
    if (!decoder.open(VideoCodec::H264))
        return 0;
    int frames = 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < units.size(); ++i) {
        decoder.send(units[i], static_cast<int64_t>(i));
        while (decoder.receive())
            ++frames;
    }
    return frames * 1000.0 / millisecondsSince(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
    return values[index];
}

void decodeCapacity(const char* name, const test::EncodedStream& stream) {
    const auto units = accessUnits(stream);
    std::vector<double> ours, reference;
    for (int round = 0; round < kRounds; ++round) {
        reference.push_back(referenceDecodeFps(units));
        ours.push_back(ourDecodeFps(units));
    }
    std::printf("decode %-26s reference %6.1f fps   ours %6.1f fps   ratio %.2f\n", name,
                median(reference), median(ours), median(ours) / median(reference));
}

struct FrameTimes {
    std::vector<double> total, decode;
    int shown = 0;
    double cpuSeconds = 0;   // the session thread's own CPU time
    double wallSeconds = 0;  // from the first packet to the end of the stream
};

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The session thread: reads packets, decodes, presents, waits for the GPU.
FrameTimes presentStream(int fd, QWindow* window, const VideoArea& area) {
    pthread_setname_np(pthread_self(), "bench-session");
    FrameTimes times;
    VideoOutput output(area);
    if (!output.create(window))
        return times;
    VideoDecoder decoder;
    if (!decoder.open(VideoCodec::H264))
        return times;
    VideoPacketReader reader(fd);
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = Clock::now();
    for (;;) {
        const VideoPacket packet = reader.next();
        if (std::holds_alternative<SessionFailure>(packet))
            break;
        const auto* media = std::get_if<MediaPacket>(&packet);
        if (!media)
            continue;
        const auto received = Clock::now();
        if (decoder.send(media->data, media->pts) != VideoDecoder::SendResult::Sent)
            continue;
        while (const AVFrame* frame = decoder.receive()) {
            const double decoded = millisecondsSince(received);
            if (!output.present(*frame))
                continue;
            output.waitForGpu(std::chrono::seconds(1));
            times.decode.push_back(decoded);
            times.total.push_back(millisecondsSince(received));
            ++times.shown;
        }
    }
    times.cpuSeconds = threadCpuSeconds() - cpuStart;
    times.wallSeconds = millisecondsSince(wallStart) / 1000.0;
    output.release();
    return times;
}

// The phone: sends the wire packets at 60 fps.
void sendAt60Fps(int fd, const test::EncodedStream& stream) {
    pthread_setname_np(pthread_self(), "bench-phone");
    platform::sendAll(fd, test::sessionPacket(kWidth, kHeight));
    platform::sendAll(fd, test::dataPacket(video::kConfigFlag, 0, stream.config));
    const auto start = Clock::now();
    for (const test::EncodedPacket& packet : stream.packets) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(packet.pts));
        platform::sendAll(fd, test::dataPacket(packet.keyFrame ? video::kKeyFrameFlag : 0,
                                               packet.pts, packet.payload));
    }
}

void frameTimes(const test::EncodedStream& stream) {
    QWindow window;
    window.resize(kAreaWidth, kAreaHeight);
    VideoOutput::prepareWindow(window);
    window.show();
    for (int i = 0; i < 50 && !window.isExposed(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    VideoArea area;
    area.setAreaSize(kAreaWidth, kAreaHeight);

    test::SocketPair sockets = test::makeSocketPair();
    auto session =
        std::async(std::launch::async, presentStream, sockets.ours.get(), &window, std::cref(area));
    std::thread phone(sendAt60Fps, sockets.peer.get(), std::cref(stream));
    phone.join();
    sockets.peer.reset();
    const FrameTimes times = session.get();
    if (times.total.empty()) {
        std::printf("present: no frame shown (no OpenGL?)\n");
        return;
    }
    std::printf("received -> presented, %d of %zu frames, %dx%d in a %dx%d area:\n", times.shown,
                stream.packets.size(), kWidth, kHeight, kAreaWidth, kAreaHeight);
    std::printf("  total  p50 %6.2f ms   p95 %6.2f ms   p99 %6.2f ms\n",
                percentile(times.total, 50), percentile(times.total, 95),
                percentile(times.total, 99));
    std::printf("  decode p50 %6.2f ms   p95 %6.2f ms   p99 %6.2f ms\n",
                percentile(times.decode, 50), percentile(times.decode, 95),
                percentile(times.decode, 99));
    std::printf("  session thread CPU %.1f%% of one core (%.2f s over %.2f s)\n",
                100.0 * times.cpuSeconds / times.wallSeconds, times.cpuSeconds, times.wallSeconds);
}

// libx264 with zerolatency cuts each frame into as many slices as it has
// threads; a phone's encoder usually sends one slice per frame.
std::optional<test::EncodedStream> encode(int slices) {
    return test::encodeStream(VideoCodec::H264, kWidth, kHeight, kFrames, movingPicture, slices);
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const auto start = zelvo::Clock::now();
    const auto oneSlice = zelvo::encode(1);
    const auto fourSlices = zelvo::encode(4);
    if (!oneSlice || !fourSlices) {
        std::fprintf(stderr, "libx264 is missing\n");
        return 1;
    }
    std::printf("stream: %d frames %dx%d H.264, encoded in %.1f s\n", zelvo::kFrames, zelvo::kWidth,
                zelvo::kHeight, zelvo::millisecondsSince(start) / 1000.0);
    zelvo::decodeCapacity("(1 slice per frame)", *oneSlice);
    zelvo::decodeCapacity("(4 slices per frame)", *fourSlices);
    zelvo::frameTimes(*oneSlice);
    return 0;
}
