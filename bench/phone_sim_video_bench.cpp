// Can the simulated phone stream like a real one? Streams a moving
// 1080x2400 screen as H.264 at the PC's usual max_fps=65 through the video
// server, reads it as the PC would, and reports frames per second, CPU cores
// used and the encode latency (capture stamp -> packet written), next to the
// reference: the same drawing and encoding on one thread without the server.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/platform/big_endian.h"
#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/in_process_environment.h"
#include "tools/phone-sim/video/renderer.h"
#include "tools/phone-sim/video/stream_format.h"
#include "tools/phone-sim/video/video_encoder.h"
#include "tools/phone-sim/video/video_server.h"

namespace {

using zelvo::bench::percentile;

using namespace zelvo::sim;
using Clock = std::chrono::steady_clock;

constexpr VideoSize kScreen{1080, 2400};
constexpr int64_t kBitRate = 8'000'000;
constexpr double kTargetFps = 60.0;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct ReferenceResult {
    double msPerFrame = 0;
};

// Draw + encode of the moving screen on this thread, as fast as it goes.
ReferenceResult runReference(int frames) {
    auto opened = VideoEncoder::open({VideoCodec::H264, kScreen, kBitRate, 1});
    if (!opened) {
        std::fprintf(stderr, "reference: %s\n", opened.error().c_str());
        std::exit(1);
    }
    VideoEncoder& encoder = *opened.value();
    ScreenModel screen(kScreen);
    ScreenSnapshot snapshot = screen.snapshot();
    std::vector<EncodedPacket> packets;
    double cpuStart = threadCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        auto image = encoder.image();
        renderScreen(snapshot, RenderTime{int64_t{i} * 16'667, 12, 0}, image.value());
        packets.clear();
        if (auto encoded = encoder.encode(int64_t{i} * 16'667, i == 0, packets); !encoded) {
            std::fprintf(stderr, "encoding failed: %s\n", encoded.error().c_str());
            return {};
        }
    }
    return {(threadCpuSeconds() - cpuStart) * 1000.0 / frames};
}

struct ServerResult {
    double fps = 0;
    double cores = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double mbitPerSecond = 0;
    size_t frames = 0;
};

// The PC side: reads packets and counts the media frames after warm-up.
void readStream(int fd, std::atomic<bool>& measuring, std::atomic<size_t>& frames,
                std::atomic<size_t>& bytes, double& readerCpu) {
    std::vector<uint8_t> payload;
    uint8_t header[kPacketHeaderSize];
    double cpuAtStart = 0;
    bool counting = false;
    for (;;) {
        if (!readExact(fd, header))
            break;
        if (measuring && !counting) {
            counting = true;
            cpuAtStart = threadCpuSeconds();
        }
        if (header[0] & 0x80)
            continue;  // session packet: no payload
        const uint32_t length = zelvo::readBigEndian<uint32_t>(header + 8);
        payload.resize(length);
        if (!readExact(fd, payload))
            break;
        if (counting && !(header[0] & 0x40)) {
            ++frames;
            bytes += length;
        }
        if (!measuring && counting)
            break;
    }
    readerCpu = counting ? threadCpuSeconds() - cpuAtStart : 0;
}

ServerResult runServer(double seconds) {
    InProcessEnvironment environment;
    PhoneMedia phone(kScreen);
    std::mutex latencyMutex;
    std::vector<double> latencies;  // ms
    std::atomic<bool> measuring{false};
    ServerTuning tuning;
    tuning.onVideoPacket = [&](const PacketTiming& timing) {
        if (!measuring)
            return;
        std::lock_guard lock(latencyMutex);
        latencies.push_back(static_cast<double>(timing.writtenMicros - timing.captureMicros) /
                            1000.0);
    };
    auto options = parseServerOptions({"5.0.1", "scid=7c3e0b0b", "log_level=info", "audio=false",
                                       "control=true", "tunnel_forward=true", "max_size=0",
                                       "max_fps=65", "video_bit_rate=8000000"});
    VideoServer server(options.value(), environment, phone, tuning);
    int exitCode = -1;
    std::thread serverThread([&] { exitCode = server.run(-1); });

    auto video = environment.connect("scrcpy_7c3e0b0b", std::chrono::seconds(5));
    uint8_t ready;
    readExact(video.get(), std::span(&ready, 1));
    auto control = environment.connect("scrcpy_7c3e0b0b", std::chrono::seconds(5));
    uint8_t name[kDeviceNameSize + 4];
    readExact(video.get(), name);

    std::atomic<size_t> frames{0}, bytes{0};
    double readerCpu = 0;
    std::thread reader([&] { readStream(video.get(), measuring, frames, bytes, readerCpu); });

    std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
    double cpuStart = processCpuSeconds();
    auto wallStart = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    double cpu = processCpuSeconds() - cpuStart;
    size_t counted = frames;
    size_t counted_bytes = bytes;
    reader.join();
    server.stop();
    serverThread.join();

    ServerResult result;
    result.frames = counted;
    result.fps = double(counted) / wall;
    result.cores = (cpu - readerCpu) / wall;  // the phone's share only
    result.mbitPerSecond = double(counted_bytes) * 8 / wall / 1e6;
    std::lock_guard lock(latencyMutex);
    result.p50Ms = percentile(latencies, 0.50);
    result.p95Ms = percentile(latencies, 0.95);
    (void)exitCode;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    quietFfmpegLogs();
    std::printf("Simulated phone video, H.264 %dx%d, ultrafast/zerolatency, 1 encoder thread\n",
                kScreen.width, kScreen.height);
    ReferenceResult reference = runReference(120);
    double referenceFps = 1000.0 / reference.msPerFrame;
    std::printf(
        "reference  draw+encode on one thread: %.2f ms CPU per frame (%.0f fps on one "
        "core)\n",
        reference.msPerFrame, referenceFps);

    ServerResult server = runServer(seconds);
    double serverMsPerFrame = server.cores * 1000.0 / std::max(server.fps, 1.0);
    std::printf(
        "server     max_fps=65, moving screen, %.1f s: %zu frames, %.1f fps, %.2f cores "
        "(%.2f ms CPU per frame, %.2fx the reference), %.1f Mbit/s\n",
        seconds, server.frames, server.fps, server.cores, serverMsPerFrame,
        serverMsPerFrame / reference.msPerFrame, server.mbitPerSecond);
    std::printf("encode latency (capture stamp -> packet written): p50 %.2f ms, p95 %.2f ms\n",
                server.p50Ms, server.p95Ms);
    bool fpsOk = server.fps >= kTargetFps * 0.98;
    bool coreOk = server.cores <= 1.0;
    std::printf("target     %.0f fps: %s; at most one core: %s\n", kTargetFps,
                fpsOk ? "met" : "MISSED", coreOk ? "met" : "MISSED");
    char text[64], referenceText[64];
    std::snprintf(text, sizeof text, "%.1f fps", server.fps);
    zelvo::bench::printFigure(
        {"phone simulator 1080x2400 frame rate", text, "-", server.fps, ">= 0.98 x 60 fps", fpsOk});
    std::snprintf(text, sizeof text, "%.2f cores", server.cores);
    std::snprintf(referenceText, sizeof referenceText, "plain encode %.2f ms/frame",
                  reference.msPerFrame);
    zelvo::bench::printFigure(
        {"phone simulator CPU", text, referenceText, server.cores, "<= 1 core", coreOk});
    return fpsOk && coreOk ? 0 : 1;
}
