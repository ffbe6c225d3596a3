// CPU per shown frame and resident memory of the native core with real
// sessions and real phone windows (the plug-in driven through its channels,
// as the app drives it), against simulated phones behind an isolated adb
// server, in one run on this machine:
//
//  1. One 1080x2400 H.264 mirror at 60 fps: this process's CPU time per frame
//     shown, against a plain FFmpeg decode (one thread, no output) of the
//     same phone's stream captured in the same run; resident memory with the
//     plug-in up and no mirror, and with the mirror.
//  2. One to four 720x1600 phones mirrored at once: CPU per shown frame,
//     resident memory per added phone, each window's frame rate (under
//     saturation the rates should stay within 10 % of each other).
//  3. Growth: the four mirrors kept running, resident memory at the start
//     and end (short by default; `--minutes N` for the long mode).
//
// The simulated phones, the adb server and X run in their own processes and
// are not counted. Needs an X display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/phones_bench [--minutes N]

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/plugin_driver.h"
#include "core/adb/adb_runner.h"
#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "core/session/server_command.h"
#include "core/session/video/video_packet_reader.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zelvo {
namespace {

using bench::Clock;
using namespace std::chrono_literals;

double processCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// This process's resident memory by kind, in MiB: "anonymous 80, files 70
// (libraries), shared 2". A first mirror loads OpenGL and codec libraries;
// their pages count as files.
std::string residentKinds() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long anonymous = 0;
    long files = 0;
    long shared = 0;
    while (status >> key) {
        if (key == "RssAnon:")
            status >> anonymous;
        else if (key == "RssFile:")
            status >> files;
        else if (key == "RssShmem:")
            status >> shared;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "anonymous %.0f, files %.0f, shared %.0f", mib(anonymous),
                  mib(files), mib(shared));
    return buffer;
}

// Keeps the GUI thread running (the windows live on it) for a while.
void runFor(std::chrono::milliseconds time) {
    bench::spinUntil([] { return false; }, static_cast<int>(time.count()));
}

std::string text(const char* format, double a, double b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// ---- the reference: the phone's stream, captured and decoded plainly ----

// Starts the phone's video server as a session would and keeps the decoder
// input of every media packet for `time`.
std::vector<std::vector<uint8_t>> captureStream(const std::string& serial,
                                                std::chrono::milliseconds time) {
    std::vector<std::vector<uint8_t>> packets;
    const std::string scid = server::makeScid(0xbe);
    const std::string remote = server::remotePath(scid);
    const std::string file = platform::programDirectory() + "/" + std::string(server::kServerFile);
    (void)runAdb(serial, {"push", file, remote});
    const auto forward = runAdb(serial, {"forward", "tcp:0", "localabstract:scrcpy_" + scid});
    const uint16_t port = forward ? server::parseForwardPort(*forward) : 0;
    if (port == 0)
        return packets;
    auto process = launchAdb(serial, server::videoServerCommand(scid, SessionOptions{}, false),
                             true, false, false);
    platform::UniqueFd video;
    for (int tries = 0; tries < 200 && !video; ++tries) {
        platform::UniqueFd fd = platform::tcpSocket();
        char ready;
        platform::setReceiveTimeout(fd.get(), 5000);
        if (platform::connectTo(fd.get(), port) && platform::recvExact(fd.get(), &ready, 1))
            video = std::move(fd);
        else
            std::this_thread::sleep_for(20ms);
    }
    platform::UniqueFd control = platform::tcpSocket();
    char header[server::kDeviceNameSize + 4];
    if (video && platform::connectTo(control.get(), port) &&
        platform::recvExact(video.get(), header, sizeof header)) {
        VideoPacketReader reader(video.get());
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            auto packet = reader.next();
            if (std::holds_alternative<SessionFailure>(packet))
                break;
            if (const auto* media = std::get_if<MediaPacket>(&packet))
                packets.emplace_back(media->data.begin(), media->data.end());
        }
    }
    video.reset();
    control.reset();
    if (process && !process->waitFor(2s))
        process->kill();
    (void)runAdb(serial, {"forward", "--remove", "tcp:" + std::to_string(port)});
    (void)runAdb(serial, {"shell", "rm -f " + remote});
    return packets;
}

struct PlainDecode {
    int frames = 0;
    double cpuMs = 0;
};

// H.264 decode with FFmpeg's defaults and one thread, frames dropped.
PlainDecode decodePlainly(const std::vector<std::vector<uint8_t>>& packets) {
    PlainDecode result;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0) {
        const double start = threadCpuMs();
        for (const auto& data : packets) {
            if (av_new_packet(packet, static_cast<int>(data.size())) != 0)
                break;
            std::memcpy(packet->data, data.data(), data.size());
            if (avcodec_send_packet(context, packet) == 0) {
                while (avcodec_receive_frame(context, frame) == 0)
                    ++result.frames;
            }
            av_packet_unref(packet);
        }
        result.cpuMs = threadCpuMs() - start;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return result;
}

// ---- ours ----

struct Window {
    std::string serial;
    uint64_t framesBefore = 0;
};

struct Measure {
    double cpuPerFrameMs = 0;
    long residentKiB = 0;
    std::vector<double> fps;  // per window
};

// This process's CPU per frame shown, summed over the open windows, over
// `time`, and the resident memory at its end.
Measure measure(bench::PluginDriver& plugin, const std::vector<std::string>& serials,
                std::chrono::milliseconds time) {
    std::vector<uint64_t> before;
    for (const auto& serial : serials)
        before.push_back(plugin.framesShown(serial));
    const double cpuBefore = processCpuMs();
    const auto start = Clock::now();
    runFor(time);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuMs() - cpuBefore;
    Measure result;
    uint64_t frames = 0;
    for (std::size_t i = 0; i < serials.size(); ++i) {
        const uint64_t shown = plugin.framesShown(serials[i]) - before[i];
        frames += shown;
        result.fps.push_back(static_cast<double>(shown) / seconds);
    }
    result.cpuPerFrameMs = frames > 0 ? cpu / static_cast<double>(frames) : -1;
    result.residentKiB = bench::residentKiB();
    return result;
}

bool openMirror(bench::PluginDriver& plugin, const std::string& serial) {
    const std::size_t from = plugin.eventCount();
    contract::OpenMirrorRequest request;
    request.serial = serial;
    return plugin.open(request) &&
           plugin.waitForState(serial, contract::SessionState::connected, from, 30000);
}

int oneBigPhone(const test::IsolatedAdbServer& adb, std::chrono::milliseconds window) {
    test::PhoneSim phone(adb, test::PhoneSim::Options{});  // 1080 x 2400
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    const auto packets = captureStream(phone.serial(), window);
    const PlainDecode plain = decodePlainly(packets);

    bench::PluginDriver plugin;
    if (!plugin.phoneListed(phone.serial()))
        return 1;
    runFor(1s);
    const long idle = bench::residentKiB();
    const std::string idleKinds = residentKinds();
    if (!openMirror(plugin, phone.serial())) {
        std::fprintf(stderr, "the 1080x2400 mirror never connected\n");
        return 1;
    }
    runFor(3s);  // the decoder and the window settle
    const Measure ours = measure(plugin, {phone.serial()}, window);
    const std::string mirrorKinds = residentKinds();
    plugin.close(phone.serial());

    const double reference = plain.frames > 0 ? plain.cpuMs / plain.frames : -1;
    std::printf(
        "1080x2400 H.264: ours %.2f ms CPU per shown frame at %.1f fps; plain FFmpeg "
        "decode (1 thread) %.2f ms per frame (%d frames)\n",
        ours.cpuPerFrameMs, ours.fps[0], reference, plain.frames);
    std::printf(
        "resident memory: %.0f MiB with no mirror (%s), %.0f MiB with one 1080x2400 "
        "mirror (%s)\n",
        mib(idle), idleKinds.c_str(), mib(ours.residentKiB), mirrorKinds.c_str());
    const double ratio = ours.cpuPerFrameMs / reference;
    bench::printFigure({"CPU per shown frame, one 1080x2400 mirror",
                        text("%.2f ms at %.0f fps", ours.cpuPerFrameMs, ours.fps[0]),
                        text("plain decode %.2f ms", reference), ratio, "ratio <= 1.3",
                        ratio > 0 && ratio <= 1.3});
    bench::printFigure({"resident memory, one 1080x2400 mirror",
                        text("%.0f MiB", mib(ours.residentKiB)),
                        text("no mirror %.0f MiB", mib(idle)), mib(ours.residentKiB), "<= 150 MiB",
                        mib(ours.residentKiB) <= 150});
    return 0;
}

int fourPhones(const test::IsolatedAdbServer& adb, std::chrono::milliseconds window,
               std::chrono::milliseconds growthTime) {
    std::vector<std::unique_ptr<test::PhoneSim>> phones;
    std::vector<std::string> serials;
    for (int i = 0; i < 4; ++i) {
        test::PhoneSim::Options options;
        options.serial = "ZSIM000" + std::to_string(i + 1);
        options.screen = "720x1600";
        phones.push_back(std::make_unique<test::PhoneSim>(adb, options));
        if (!phones.back()->start()) {
            std::fprintf(stderr, "simulated phone %d did not start\n", i + 1);
            return 1;
        }
        serials.push_back(phones.back()->serial());
    }
    bench::PluginDriver plugin;
    for (const auto& serial : serials) {
        if (!plugin.phoneListed(serial))
            return 1;
    }
    runFor(1s);
    const long idle = bench::residentKiB();
    std::vector<Measure> steps;
    std::vector<std::string> open;
    for (const auto& serial : serials) {
        if (!openMirror(plugin, serial)) {
            std::fprintf(stderr, "mirror %zu never connected\n", open.size() + 1);
            return 1;
        }
        open.push_back(serial);
        runFor(3s);
        steps.push_back(measure(plugin, open, window));
        const Measure& m = steps.back();
        std::printf("%zu x 720x1600: %.2f ms CPU per shown frame, %.0f MiB, fps:", open.size(),
                    m.cpuPerFrameMs, mib(m.residentKiB));
        for (const double fps : m.fps)
            std::printf(" %.1f", fps);
        std::printf("\n");
    }

    // Growth with all four running.
    const long growthStart = bench::residentKiB();
    runFor(growthTime);
    const long growthEnd = bench::residentKiB();
    for (const auto& serial : serials)
        plugin.close(serial);

    const Measure& one = steps.front();
    const Measure& four = steps.back();
    const double cpuRatio = four.cpuPerFrameMs / one.cpuPerFrameMs;
    const double perPhone = mib(four.residentKiB - one.residentKiB) / 3.0;
    const auto [low, high] = std::minmax_element(four.fps.begin(), four.fps.end());
    const double spread = *high > 0 ? (*high - *low) / *high : 1;
    const double growth = mib(growthEnd - growthStart);
    std::printf(
        "before the four (after the 1080x2400 mirror ended) %.0f MiB; growth over %.0f s with four "
        "mirrors: %+.1f MiB\n",
        mib(idle), std::chrono::duration<double>(growthTime).count(), growth);
    bench::printFigure({"CPU per shown frame, four 720x1600 mirrors",
                        text("%.2f ms", four.cpuPerFrameMs),
                        text("one mirror %.2f ms", one.cpuPerFrameMs), cpuRatio, "ratio <= 1.1",
                        cpuRatio > 0 && cpuRatio <= 1.1});
    bench::printFigure({"resident memory per added 720x1600 mirror", text("%.1f MiB", perPhone),
                        text("one mirror %.0f MiB", mib(one.residentKiB)), perPhone, "<= 30 MiB",
                        perPhone <= 30});
    bench::printFigure({"frame rate spread, four mirrors", text("%.1f-%.1f fps", *low, *high), "-",
                        spread, "<= 0.10", spread <= 0.10});
    bench::printFigure({"resident memory growth, four mirrors", text("%+.1f MiB", growth),
                        text("over %.0f s", std::chrono::duration<double>(growthTime).count()),
                        growth, "<= 5 MiB", growth <= 5});
    return 0;
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    double minutes = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atof(argv[i + 1]);
    }
    const auto growth = minutes > 0 ? std::chrono::milliseconds(static_cast<long>(minutes * 60000))
                                    : std::chrono::milliseconds(20000);
    zelvo::test::PrivateHome home;
    zelvo::test::IsolatedAdbServer adb;
    const auto window = std::chrono::milliseconds(8000);
    if (const int failed = zelvo::oneBigPhone(adb, window))
        return failed;
    return zelvo::fourPhones(adb, window, growth);
}
