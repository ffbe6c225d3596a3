// Recording benchmark, in one run on this machine:
//
//  1. What a running recording costs the mirror: packet received -> frame
//     presented on the session thread, with the recording writer listening
//     to the stream and without, rounds interleaved on the same stream
//     (1080 x 2400 at 60 fps, H.264); and the longest time the session
//     thread spent handing a packet to the writer.
//  2. Writer throughput: seconds of video written per second of wall time,
//     fed as fast as possible, against `ffmpeg -c copy` of the same stream
//     into the same fragmented MP4.
//
// Needs an X display with OpenGL and the ffmpeg program:
//   xvfb-run -a -s "-screen 0 1280x1024x24" recording_bench

#include <pthread.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/platform/socket.h"
#include "core/session/recording/recording_writer.h"
#include "core/session/video/video_decoder.h"
#include "core/session/video/video_output.h"
#include "core/session/video/video_packet_reader.h"
#include "tests/core/session/control_test_support.h"
#include "tests/core/session/video/test_stream.h"

namespace zelvo {
namespace {

using bench::percentile;

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = 1080, kHeight = 2400, kFrames = 240;
constexpr int kAreaWidth = 450, kAreaHeight = 1000;
constexpr int kRounds = 5;
constexpr int kThroughputRepeats = 15;  // 240 frames x 15 = 60 s of video

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A phone-like picture: a gradient that scrolls a little each frame, a
// moving bright block and a band of fine detail, giving a stream of a few
// Mbit/s as a phone sends (a noisy picture would make it tens of Mbit/s).
void changingPicture(AVFrame& frame, int index) {
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.data[0] + y * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) {
            const bool block = std::abs(x - (index * 11) % frame.width) < 100 &&
                               std::abs(y - (index * 17) % frame.height) < 100;
            const bool detail = (y + index * 4) % frame.height < 120;
            const auto hash = static_cast<uint32_t>(x * 2246822519u ^ y * 3266489917u);
            row[x] = block    ? 235
                     : detail ? static_cast<uint8_t>(40 + hash % 160)
                              : static_cast<uint8_t>(16 + (x / 4 + y / 4 + index) % 200);
        }
    }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (frame.height + 1) / 2; ++y)
            std::memset(frame.data[plane] + y * frame.linesize[plane], 110 + plane * 20,
                        static_cast<std::size_t>(frame.linesize[plane]));
}

// What the session hands a running recording, timed on the session thread.
class TimedRecording final : public VideoPacketListener {
  public:
    explicit TimedRecording(RecordingWriter& writer) : writer_(writer) {}
    void onConfiguration(std::span<const uint8_t> config, uint32_t width,
                         uint32_t height) override {
        writer_.setVideoConfiguration(config, static_cast<int>(width), static_cast<int>(height),
                                      false);
    }
    void onMediaPacket(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) override {
        const auto start = Clock::now();
        writer_.writeVideo(payload, pts, keyFrame);
        handOff.push_back(millisecondsSince(start) * 1000.0);
    }
    std::vector<double> handOff;  // microseconds per packet

  private:
    RecordingWriter& writer_;
};

// The session thread: read, decode, present, wait for the GPU.
std::vector<double> presentStream(int fd, QWindow* window, const VideoArea& area,
                                  VideoPacketListener* listener) {
    pthread_setname_np(pthread_self(), "bench-session");
    std::vector<double> total;
    VideoOutput output(area);
    VideoDecoder decoder;
    if (!output.create(window) || !decoder.open(VideoCodec::H264))
        return total;
    VideoPacketReader reader(fd, listener);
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
            if (!output.present(*frame))
                continue;
            output.waitForGpu(std::chrono::seconds(1));
            total.push_back(millisecondsSince(received));
        }
    }
    output.release();
    return total;
}

void sendAt60Fps(int fd, const test::EncodedStream& stream) {
    platform::sendAll(fd, test::sessionPacket(kWidth, kHeight));
    platform::sendAll(fd, test::dataPacket(video::kConfigFlag, 0, stream.config));
    const auto start = Clock::now();
    for (const test::EncodedPacket& packet : stream.packets) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(packet.pts));
        platform::sendAll(fd, test::dataPacket(packet.keyFrame ? video::kKeyFrameFlag : 0,
                                               packet.pts, packet.payload));
    }
}

std::vector<double> oneRound(const test::EncodedStream& stream, QWindow& window,
                             const VideoArea& area, VideoPacketListener* listener) {
    test::SocketPair sockets = test::makeSocketPair();
    auto session = std::async(std::launch::async, presentStream, sockets.ours.get(), &window,
                              std::cref(area), listener);
    sendAt60Fps(sockets.peer.get(), stream);
    sockets.peer.reset();
    return session.get();
}

void mirrorCost(const test::EncodedStream& stream, const fs::path& folder) {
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

    std::vector<double> without, with, handOff;
    for (int round = 0; round < kRounds; ++round) {
        const auto plain = oneRound(stream, window, area, nullptr);
        without.insert(without.end(), plain.begin(), plain.end());

        RecordingWriter writer;
        TimedRecording recording(writer);
        writer.start({(folder / ("mirror-" + std::to_string(round))).string(), false, {}, {}});
        const auto recorded = oneRound(stream, window, area, &recording);
        writer.stop();
        with.insert(with.end(), recorded.begin(), recorded.end());
        handOff.insert(handOff.end(), recording.handOff.begin(), recording.handOff.end());
    }
    if (without.empty() || with.empty()) {
        std::printf("present: no frame shown (no OpenGL?)\n");
        return;
    }
    std::printf("received -> presented, %dx%d at 60 fps, %d rounds each, interleaved:\n", kWidth,
                kHeight, kRounds);
    std::printf("  without recording  p50 %6.2f ms   p95 %6.2f ms\n", percentile(without, 0.5),
                percentile(without, 0.95));
    std::printf("  recording          p50 %6.2f ms   p95 %6.2f ms   p95 difference %+.2f ms\n",
                percentile(with, 0.5), percentile(with, 0.95),
                percentile(with, 0.95) - percentile(without, 0.95));
    std::printf(
        "  session thread handing a packet to the writer: p50 %.1f us   p99 %.1f us   "
        "max %.1f us\n",
        percentile(handOff, 0.5), percentile(handOff, 0.99), percentile(handOff, 1.0));
}

// The same stream, `repeats` times over, as one Annex B file for ffmpeg.
fs::path writeAnnexB(const test::EncodedStream& stream, int repeats, const fs::path& folder) {
    const fs::path path = folder / "stream.h264";
    std::ofstream out(path, std::ios::binary);
    for (int r = 0; r < repeats; ++r) {
        for (std::size_t i = 0; i < stream.packets.size(); ++i) {
            if (stream.packets[i].keyFrame)
                out.write(reinterpret_cast<const char*>(stream.config.data()),
                          static_cast<std::streamsize>(stream.config.size()));
            const auto& payload = stream.packets[i].payload;
            out.write(reinterpret_cast<const char*>(payload.data()),
                      static_cast<std::streamsize>(payload.size()));
        }
    }
    return path;
}

double ffmpegCopySeconds(const fs::path& input, const fs::path& output) {
    QProcess ffmpeg;
    const auto start = Clock::now();
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "h264", "-framerate", "60", "-i",
                            QString::fromStdString(input.string()), "-c", "copy", "-movflags",
                            "frag_keyframe+empty_moov+default_base_moof", "-frag_duration",
                            "2000000", QString::fromStdString(output.string())});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return 0;
    return millisecondsSince(start) / 1000.0;
}

double writerSeconds(const test::EncodedStream& stream, int repeats, const fs::path& folder) {
    RecordingWriter writer;
    const auto start = Clock::now();
    bool failed = false;
    writer.start({(folder / "writer").string(),
                  false,
                  {},
                  [&failed](const std::string&, const std::string& error) {
                      failed = failed || !error.empty();
                  }});
    writer.setVideoConfiguration(stream.config, kWidth, kHeight, false);
    const int64_t length = stream.packets.back().pts + 16667;
    for (int r = 0; r < repeats; ++r) {
        for (const auto& packet : stream.packets)
            writer.writeVideo(packet.payload, packet.pts + r * length, packet.keyFrame);
    }
    writer.stop();
    if (failed)
        std::printf("  (the writer failed: the stream outran its queue)\n");
    return millisecondsSince(start) / 1000.0;
}

void writerThroughput(const test::EncodedStream& stream, const fs::path& folder) {
    const double videoSeconds = kThroughputRepeats * kFrames / 60.0;
    const fs::path input = writeAnnexB(stream, kThroughputRepeats, folder);
    std::vector<double> ours, reference;
    for (int round = 0; round < kRounds; ++round) {
        reference.push_back(ffmpegCopySeconds(input, folder / "ffmpeg.mp4"));
        ours.push_back(writerSeconds(stream, kThroughputRepeats, folder));
        fs::remove(folder / "writer.mp4");
    }
    const double refSeconds = percentile(reference, 0.5);
    const double ourSeconds = percentile(ours, 0.5);
    std::printf("writer throughput, %.0f s of %dx%d video (%.1f MB):\n", videoSeconds, kWidth,
                kHeight, static_cast<double>(fs::file_size(input)) / 1e6);
    std::printf("  ffmpeg -c copy  %6.3f s   %6.1fx real time\n", refSeconds,
                refSeconds > 0 ? videoSeconds / refSeconds : 0.0);
    std::printf("  ours            %6.3f s   %6.1fx real time   ratio to ffmpeg %.2f\n", ourSeconds,
                videoSeconds / ourSeconds, refSeconds > 0 ? refSeconds / ourSeconds : 0.0);
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const auto start = zelvo::Clock::now();
    const auto stream =
        zelvo::test::encodeStream(zelvo::VideoCodec::H264, zelvo::kWidth, zelvo::kHeight,
                                  zelvo::kFrames, zelvo::changingPicture, 1);
    if (!stream) {
        std::fprintf(stderr, "libx264 is missing\n");
        return 1;
    }
    std::size_t bytes = 0;
    for (const auto& packet : stream->packets)
        bytes += packet.payload.size();
    std::printf("stream: %d frames %dx%d H.264 (%.1f Mbit/s), encoded in %.1f s\n", zelvo::kFrames,
                zelvo::kWidth, zelvo::kHeight,
                static_cast<double>(bytes) * 8 / (zelvo::kFrames / 60.0) / 1e6,
                zelvo::millisecondsSince(start) / 1000.0);
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zelvo-recording-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    zelvo::writerThroughput(*stream, folder);
    zelvo::mirrorCost(*stream, folder);
    std::filesystem::remove_all(folder);
    return 0;
}
