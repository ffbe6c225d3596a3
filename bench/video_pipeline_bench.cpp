// Video pipeline benchmark, in one run on this machine:
//
//  1. Decode capacity: our decoder set-up (software, slice threads, low
//     delay) against plain single-thread FFmpeg decoding of the same packets.
//  2. Per-frame time from "packet fully received" to "frame presented and
//     finished by the GPU", through reader, decoder and OpenGL output, with
//     the phone's packets arriving at 60 fps on a socket.
//
// The stream is 1080 x 2400 H.264 made once at start with libx264. Needs an
// X display with OpenGL (xvfb-run -a -s "-screen 0 1280x1024x24" video_pipeline_bench) or a
// Wayland compositor (tests/support/run-isolated --wayland video_pipeline_bench)

#include <pthread.h>
#include <sys/socket.h>
#include <time.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/platform/ffmpeg_handles.h"
#include "core/platform/socket.h"
#include "core/session/video/stale_frames.h"
#include "core/session/video/video_decoder.h"
#include "core/session/video/video_output.h"
#include "core/session/video/video_packet_reader.h"
#include "core/session/video/window_frame_sink.h"
#include "tests/core/session/control_test_support.h"
#include "tests/core/session/video/test_stream.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace zelvo {
namespace {

using bench::percentile;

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

double toMs(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Per-frame times of one output path, in milliseconds.
struct PathTimes {
    // The stages of packet -> presented: the packet's bytes from the phone's
    // first send to fully read, decoding, upload (OpenGL) or scale and
    // convert (CPU), drawing, the swap or picture put, and the wait until
    // the picture is complete (GPU fence; the CPU path's put already waits).
    std::vector<double> read, decode, upload, draw, swap, wait;
    std::vector<double> total;  // packet fully read -> frame presented and finished
    std::vector<double> floor;  // the same frame presented again into the same area
    int shown = 0, steadySkipped = 0;
    int burstPackets = 0, burstShown = 0, burstSkipped = 0;
    double cpuSeconds = 0;   // the session thread's own CPU time (steady part)
    double wallSeconds = 0;  // from the first packet to the end of the steady part
    OutputPath path = OutputPath::OpenGl;
    bool softwareOpenGl = false;  // the OpenGL found draws on the CPU
};

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// When the phone started sending each packet, by packet number; written by
// the phone thread before the packet's first byte goes out.
struct SendTimes {
    explicit SendTimes(std::size_t packets) : at(packets) {}
    std::vector<std::atomic<Clock::rep>> at;
};

// The phone's packets: the first kSteadyFrames at 60 fps, then the rest in
// bursts of kBurst sent at once, a pause between bursts.
constexpr int kSteadyFrames = 180;
constexpr int kBurst = 10;
constexpr auto kBurstPause = std::chrono::milliseconds(150);

// The session thread: reads packets, decodes, presents the newest frame
// (none while a newer packet already waits), waits for the picture.
PathTimes presentStream(int fd, QWindow* window, const VideoArea& area, OutputPath path,
                        const SendTimes& sent, int64_t firstPts, int64_t ptsStep) {
    pthread_setname_np(pthread_self(), "bench-session");
    PathTimes times;
    WindowFrameSink sink(window, area, path);
    if (const auto opened = sink.open(); !opened) {
        std::fprintf(stderr, "output not opened: %s\n",
                     std::string(describe(opened.error())).c_str());
        return times;
    }
    times.path = sink.path();
    times.softwareOpenGl = sink.softwareOpenGl();
    VideoDecoder decoder;
    if (!decoder.open(VideoCodec::H264))
        return times;
    VideoPacketReader reader(fd, nullptr, &sink);
    StaleFrames staleFrames;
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
        const auto index = static_cast<std::size_t>((media->pts - firstPts) / ptsStep);
        const bool steady = index < kSteadyFrames;
        if (!steady && times.burstPackets++ == 0) {
            times.cpuSeconds = threadCpuSeconds() - cpuStart;
            times.wallSeconds = millisecondsSince(wallStart) / 1000.0;
        }
        if (decoder.send(media->data, media->pts) != VideoDecoder::SendResult::Sent)
            continue;
        while (const AVFrame* frame = decoder.receive()) {
            const auto decoded = Clock::now();
            if (!staleFrames.show(reader.mediaPacketWaiting())) {
                ++(steady ? times.steadySkipped : times.burstSkipped);
                continue;
            }
            if (!sink.present(*frame))
                continue;
            const auto presented = Clock::now();
            sink.waitForGpu(std::chrono::seconds(1));
            const auto finished = Clock::now();
            if (!steady) {
                ++times.burstShown;
                continue;
            }
            const PresentTimings stages = sink.lastTimings();
            times.read.push_back(
                toMs(received - Clock::time_point(Clock::duration(sent.at[index].load()))));
            times.decode.push_back(toMs(decoded - received));
            times.upload.push_back(toMs(stages.upload));
            times.draw.push_back(toMs(stages.draw));
            times.swap.push_back(toMs(stages.swap));
            times.wait.push_back(toMs(finished - presented));
            times.total.push_back(toMs(finished - received));
            ++times.shown;
        }
    }
    // The floor: the last frame again, unchanged, into the same area.
    for (int i = 0; i < 100; ++i) {
        const auto start = Clock::now();
        if (!sink.redraw())
            break;
        sink.waitForGpu(std::chrono::seconds(1));
        times.floor.push_back(millisecondsSince(start));
    }
    return times;
}

// The phone: sends the wire packets, steady at 60 fps, then in bursts.
void sendStream(int fd, const test::EncodedStream& stream, SendTimes& sent) {
    pthread_setname_np(pthread_self(), "bench-phone");
    platform::sendAll(fd, test::sessionPacket(kWidth, kHeight));
    platform::sendAll(fd, test::dataPacket(video::kConfigFlag, 0, stream.config));
    const auto start = Clock::now();
    const auto burstStart = start + std::chrono::microseconds(stream.packets[kSteadyFrames].pts);
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        const test::EncodedPacket& packet = stream.packets[i];
        if (i < kSteadyFrames) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(packet.pts));
        } else if ((i - kSteadyFrames) % kBurst == 0) {
            std::this_thread::sleep_until(burstStart +
                                          kBurstPause * ((i - kSteadyFrames) / kBurst));
        }
        sent.at[i] = Clock::now().time_since_epoch().count();
        platform::sendAll(fd, test::dataPacket(packet.keyFrame ? video::kKeyFrameFlag : 0,
                                               packet.pts, packet.payload));
    }
}

struct Percentiles {
    double p50, p95, p99;
};

Percentiles percentiles(const std::vector<double>& values) {
    if (values.empty())
        return {0, 0, 0};
    return {percentile(values, 0.5), percentile(values, 0.95), percentile(values, 0.99)};
}

void printStage(const char* name, const std::vector<double>& values) {
    const Percentiles p = percentiles(values);
    std::printf("  %-8s p50 %6.2f ms   p95 %6.2f ms   p99 %6.2f ms\n", name, p.p50, p.p95, p.p99);
}

const char* pathName(OutputPath path) {
    return path == OutputPath::Cpu ? "CPU (scaler + window picture)" : "OpenGL";
}

// liveResize: while the phone sends, the window and its area change size
// every 16 ms, as under a user's live resize.
std::optional<PathTimes> runPath(const test::EncodedStream& stream, OutputPath path,
                                 bool liveResize = false) {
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
    // Room for a whole burst, as a loopback TCP socket has.
    const int buffer = 16 << 20;
    ::setsockopt(sockets.peer.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(sockets.ours.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    SendTimes sent(stream.packets.size());
    const int64_t firstPts = stream.packets[0].pts;
    const int64_t ptsStep = stream.packets[1].pts - firstPts;
    auto session = std::async(std::launch::async, presentStream, sockets.ours.get(), &window,
                              std::cref(area), path, std::cref(sent), firstPts, ptsStep);
    std::atomic<bool> sending{true};
    std::thread phone([&] {
        sendStream(sockets.peer.get(), stream, sent);
        sending = false;
    });
    for (int step = 0; liveResize && sending; ++step) {
        const int grow = (step % 20 < 10 ? step % 10 : 10 - step % 10) * 6;
        window.resize(kAreaWidth + grow, kAreaHeight + grow * 2);
        area.setAreaSize(kAreaWidth + grow, kAreaHeight + grow * 2);
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    phone.join();
    sockets.peer.reset();
    PathTimes times = session.get();
    if (times.total.empty()) {
        std::printf("%s: no frame shown\n", pathName(path));
        return std::nullopt;
    }
    if (liveResize) {
        std::printf(
            "%s output during a live resize (a step every 16 ms): %d of %d frames shown, "
            "%d skipped as a newer one waited\n",
            pathName(times.path), times.shown, kSteadyFrames, times.steadySkipped);
        return times;
    }
    std::printf(
        "%s output: packet -> presented, %d frames sent at 60 fps (%d shown, %d skipped "
        "as a newer one waited), %dx%d in a %dx%d area:\n",
        pathName(times.path), kSteadyFrames, times.shown, times.steadySkipped, kWidth, kHeight,
        kAreaWidth, kAreaHeight);
    printStage("read", times.read);
    printStage("decode", times.decode);
    printStage(times.path == OutputPath::Cpu ? "scale" : "upload", times.upload);
    printStage("draw", times.draw);
    printStage(times.path == OutputPath::Cpu ? "put" : "swap", times.swap);
    printStage("wait", times.wait);
    printStage("whole", times.total);
    printStage("floor", times.floor);
    std::printf("  bursts of %d: %d packets, %d frames shown, %d skipped as stale\n", kBurst,
                times.burstPackets, times.burstShown, times.burstSkipped);
    std::printf("  session thread CPU %.1f%% of one core (%.2f s over %.2f s)\n",
                100.0 * times.cpuSeconds / times.wallSeconds, times.cpuSeconds, times.wallSeconds);
    return times;
}

std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", value);
    return text;
}

void frameTimes(const test::EncodedStream& stream) {
    const auto gl = runPath(stream, OutputPath::OpenGl);
    const auto cpu = runPath(stream, OutputPath::Cpu);
    const OutputPath chosen =
        outputPathFromEnvironment() == OutputPath::Auto
            ? (cpu && gl && gl->softwareOpenGl ? OutputPath::Cpu : OutputPath::OpenGl)
            : outputPathFromEnvironment();
    const auto& ours = chosen == OutputPath::Cpu ? cpu : gl;
    if (!ours)
        return;
    std::printf("the program's choice here: %s\n", pathName(chosen));
    const double whole = percentiles(ours->total).p95;
    const double decode = percentiles(ours->decode).p95;
    bench::printFigure({"received->presented p95, 1080x2400@60 into 450x1000", ms(whole),
                        "decode p95 " + ms(decode), whole, "<= 12 ms", whole <= 12.0});
    bench::printFigure({"output's share p95 (whole - decode)", ms(whole - decode), "-",
                        whole - decode, "<= 2 ms (stretch)", whole - decode <= 2.0});
    if (gl && cpu) {
        const double glWhole = percentiles(gl->total).p95;
        const double cpuWhole = percentiles(cpu->total).p95;
        bench::printFigure({"CPU path p95 against OpenGL path p95", ms(cpuWhole),
                            "OpenGL " + ms(glWhole), cpuWhole / glWhole, "ratio < 1 where chosen",
                            chosen != OutputPath::Cpu || cpuWhole < glWhole});
    }
    const auto resized = runPath(stream, chosen, true);
    if (resized) {
        // Frames arrive at 60 fps for kSteadyFrames / 60 s.
        const double seconds = kSteadyFrames / 60.0;
        const double fps = resized->shown / seconds, still = ours->shown / seconds;
        char text[32], reference[48];
        std::snprintf(text, sizeof text, "%.1f fps", fps);
        std::snprintf(reference, sizeof reference, "%.1f fps unresized", still);
        bench::printFigure({"frame rate during a live resize", text, reference, fps / still,
                            "ratio >= 0.95", fps >= 0.95 * still});
    }
    const int bursts = ours->burstPackets / kBurst;
    bench::printFigure({"burst of 10 packets: frames shown", std::to_string(ours->burstShown),
                        std::to_string(bursts) + " bursts",
                        bursts > 0 ? double(ours->burstShown) / bursts : 0, "the last of each only",
                        ours->burstShown == bursts});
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
