// Latency readout and screenshot benchmark, in one run on this machine:
//
//  1. Glass to glass: a 1080 x 2400 H.264 mirror at 60 fps from the
//     simulated phone (which stamps each frame with its capture time on
//     CLOCK_MONOTONIC) through decoder, OpenGL output and GL fence. The
//     session's latency readout (one median a second) against the truth:
//     the phone and the PC share this machine's clock, so the true offset is
//     0 and the probe's error is the offset its clock helper rounds measure.
//  2. Screenshot of the 1080 x 2400 picture, from the request to the window's
//     notice, with the frame rate before and during it; against the same
//     picture saved with Qt's default PNG settings (the reference).
//
// Needs an X display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/media_bench [seconds]

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/session/latency/latency_probe.h"
#include "core/session/mirror_session.h"
#include "core/session/screenshot/screenshot_file.h"
#include "core/session/screenshot/screenshot_picture.h"
#include "core/session/video/frame_sink.h"
#include "core/window/phone_session_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using bench::percentile;

using Clock = std::chrono::steady_clock;

// The phone window, with the moment each screenshot outcome reached it.
class TimedWindow final : public SessionWindow {
  public:
    explicit TimedWindow(PhoneWindowHost& host) : inner_(host) {}
    std::unique_ptr<FrameSink> createFrameSink() override { return inner_.createFrameSink(); }
    void show() override { inner_.show(); }
    void bringForward() override { inner_.bringForward(); }
    void closeByOwner() override { inner_.closeByOwner(); }
    void pictureSizeChanged(PictureSize size) override { inner_.pictureSizeChanged(size); }
    void statsChanged(SessionStats stats) override { inner_.statsChanged(stats); }
    void showNotice(std::string text) override { inner_.showNotice(std::move(text)); }
    void recordingChanged(RecordingStatus status) override { inner_.recordingChanged(status); }
    void screenshotTaken(ScreenshotResult result) override {
        {
            std::lock_guard lock(mutex_);
            shots_.push_back({Clock::now(), result.saved});
        }
        inner_.screenshotTaken(std::move(result));
    }
    void touchesChanged(bool shown) override { inner_.touchesChanged(shown); }
    void topmostChanged(bool on) override { inner_.topmostChanged(on); }
    void shortcutsChanged(ShortcutCodes codes) override { inner_.shortcutsChanged(codes); }
    void sessionEnded() override { inner_.sessionEnded(); }

    struct Shot {
        Clock::time_point at;
        bool saved;
    };
    std::vector<Shot> shots() {
        std::lock_guard lock(mutex_);
        return shots_;
    }

  private:
    PhoneSessionWindow inner_;
    std::mutex mutex_;
    std::vector<Shot> shots_;
};

int run(int seconds) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QDir().mkpath(home.filePath("config"));
    std::ofstream(home.filePath("config/user-dirs.dirs").toStdString())
        << "XDG_PICTURES_DIR=\"" << home.filePath("Pictures").toStdString() << "\"\n";

    test::IsolatedAdbServer adb;
    test::PhoneSim phone(adb, test::PhoneSim::Options{});  // 1080 x 2400
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::pair<Clock::time_point, double>> rates;
    TimedWindow* window = nullptr;
    auto session = std::make_unique<MirrorSession>(
        phone.serial(), "Pixel Sim", SessionOptions{},
        [&](const std::string&, SessionReport report) {
            std::lock_guard lock(mutex);
            if (const auto* latency = std::get_if<LatencyReport>(&report))
                latencies.push_back(latency->milliseconds);
            if (const auto* rate = std::get_if<FrameRateReport>(&report))
                rates.emplace_back(Clock::now(), rate->framesPerSecond);
        },
        [&](PhoneWindowHost& host) {
            auto made = std::make_unique<TimedWindow>(host);
            window = made.get();
            return made;
        });
    // A probe of its own beside the session's, for the offset it finds.
    LatencyProbe probe(phoneClockHelper(phone.serial()));
    probe.start();

    const bool connected =
        QTest::qWaitFor([&] { return session->shownFrameSize().width > 0; }, 30000);
    if (!connected) {
        std::fprintf(stderr, "no picture\n");
        return 1;
    }
    QTest::qWait(seconds * 1000);

    // The screenshot, in the middle of the running mirror.
    const auto requested = Clock::now();
    session->takeScreenshot();
    static_cast<void>(QTest::qWaitFor([&] { return !window->shots().empty(); }, 10000));
    QTest::qWait(2500);
    const auto shots = window->shots();
    const double shotMs =
        shots.empty() ? -1
                      : std::chrono::duration<double, std::milli>(shots[0].at - requested).count();
    const auto offset = probe.offset();
    probe.stop();
    session.reset();

    std::vector<double> before;
    std::vector<double> during;
    for (const auto& [at, fps] : rates) {
        if (at < requested)
            before.push_back(fps);
        else if (at < requested + std::chrono::milliseconds(2200))
            during.push_back(fps);
    }
    if (!before.empty())
        before.erase(before.begin());  // the first second includes the start

    // The first seconds include the start (the offset is not known yet,
    // the decoder warms up).
    if (latencies.size() > 3)
        latencies.erase(latencies.begin(), latencies.begin() + 3);
    const double median = percentile(latencies, 0.5);
    const double p95 = percentile(latencies, 0.95);
    const double error = offset ? std::abs(*offset) : -1;
    std::printf(
        "glass to glass (1080x2400 H.264, %zu one-second medians): median %.1f ms, p95 %.1f ms\n",
        latencies.size(), median, p95);
    std::printf("probe error against the true offset 0: %.3f ms  (true median %.1f ms)\n", error,
                median + (offset ? *offset : 0.0));
    std::printf("frame rate: median %.1f fps before the screenshot, min %.1f fps during it\n",
                percentile(before, 0.5),
                during.empty() ? -1.0 : *std::min_element(during.begin(), during.end()));

    // The parts of ours on an idle machine (the mirror has ended), against
    // the reference: the same picture saved with Qt's default PNG settings.
    QImage picture(QDir(home.filePath("Pictures/Zelvo Mirror"))
                       .entryInfoList(QDir::Files)
                       .value(0)
                       .filePath());
    const auto timed = [](auto&& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    FramePtr frame(av_frame_alloc());
    frame->width = picture.width();
    frame->height = picture.height();
    frame->format = AV_PIX_FMT_YUV420P;
    static_cast<void>(av_frame_get_buffer(frame.get(), 64));
    for (int plane = 0; plane < 3; ++plane)
        std::memset(frame->data[plane], 128,
                    static_cast<std::size_t>(frame->linesize[plane]) *
                        static_cast<std::size_t>(plane == 0 ? frame->height : frame->height / 2));
    const double convertMs = timed([&] { static_cast<void>(pictureFromFrame(*frame)); });
    QTemporaryDir out;
    const double oursMs =
        timed([&] { static_cast<void>(savePngWithFreeName(picture, out.path(), "Captura x")); });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const double referenceMs = timed([&] { picture.save(&buffer, "PNG"); });
    std::printf(
        "screenshot 1080x2400 in the running mirror: request to notice %.1f ms (saved: %s)\n",
        shotMs, !shots.empty() && shots[0].saved ? "yes" : "no");
    std::printf(
        "idle machine: conversion %.1f ms, our PNG save %.1f ms (%lld bytes); reference PNG "
        "save (Qt default) %.1f ms (%lld bytes)\n",
        convertMs, oursMs, static_cast<long long>(QFileInfo(out.filePath("Captura x.png")).size()),
        referenceMs, static_cast<long long>(buffer.size()));
    return 0;
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    return zelvo::run(seconds);
}
