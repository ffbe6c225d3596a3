// Start time: from the program's process start to its main window first
// painted on screen, for the whole program (host, UI application and native
// core, as zelvo_mirror starts them) against a reference in the same run: a
// bare Qt Widgets program that shows one empty window, the floor any Qt
// program pays. Each start is a fresh process.
//
//   startup_bench [runs]     (needs an X display: run under xvfb-run)
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/app_entry.h"
#include "bench/support/bench_report.h"
#include "core/adb/adb_runner.h"
#include "core/platform/process.h"
#include "core/plugin/plugin_api.h"
#include "host/host_program.h"

namespace {

// Milliseconds since this process started (its start time in /proc is in
// clock ticks since boot, the same origin as CLOCK_BOOTTIME).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t field = 0, at = text.rfind(')') + 2;
    for (; field < 19 && at != std::string::npos; ++field)
        at = text.find(' ', at) + 1;
    const double startTicks = std::stod(text.substr(at));
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs =
        static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Prints the time of the first paint of anything in the given top-level
// window, then ends the program.
class FirstPaint : public QObject {
  public:
    void watch(QWidget& window) {
        window_ = &window;
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !done_ && widget != nullptr &&
            widget->window() == window_) {
            done_ = true;
            std::printf("%.1f\n", msSinceProcessStart());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* window_ = nullptr;
    bool done_ = false;
};

int runZelvo(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    FirstPaint probe;
    return zelvo::host::runProgram(
        {},
        [&probe](QWidget& window, zelvo::engine::BinaryMessenger& messenger,
                 const QStringList& arguments) {
            probe.watch(window);
            return zelvo::app::run(window, messenger, arguments);
        },
        [](zelvo::engine::PluginRegistrar& registrar) {
            ZelvoCorePluginCApiRegisterWithRegistrar(&registrar);
        });
}

int runBare(int argc, char** argv) {
    QApplication application(argc, argv);
    FirstPaint probe;
    QWidget window;
    window.resize(1280, 800);
    probe.watch(window);
    window.show();
    return QApplication::exec();
}

std::vector<double> startTimes(const std::string& self, const char* mode, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto child = zelvo::platform::spawnProcess({{self, mode}, false, true, false});
        if (!child)
            break;
        std::string out;
        char buffer[64];
        ssize_t n;
        while ((n = ::read(child->stdoutRead().get(), buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        child->waitFor(std::chrono::seconds(10));
        if (!out.empty())
            times.push_back(std::stod(out));
    }
    std::sort(times.begin(), times.end());
    return times;
}

void print(const char* name, const std::vector<double>& t) {
    if (t.empty()) {
        std::printf("%-22s no start measured (no display?)\n", name);
        return;
    }
    std::printf("%-22s median %6.1f ms   min %6.1f ms   max %6.1f ms   (%zu starts)\n", name,
                t[t.size() / 2], t.front(), t.back(), t.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--zelvo")
        return runZelvo(1, argv);
    if (mode == "--bare")
        return runBare(1, argv);

    // A private home, so settings, lock and adb server are the bench's own.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        ::setenv(name, path.toLocal8Bit().constData(), 1);
    }
    ::setenv("ANDROID_ADB_SERVER_PORT", "27999", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    const std::string path(self, static_cast<std::size_t>(length));
    const auto bare = startTimes(path, "--bare", runs);
    const auto zelvo = startTimes(path, "--zelvo", runs);
    // The core started an adb server on the bench's own port: stop it.
    (void)zelvo::runAdb("", {"kill-server"});
    print("reference (bare Qt)", bare);
    print("zelvo_mirror", zelvo);
    if (!bare.empty() && !zelvo.empty()) {
        const double difference = zelvo[zelvo.size() / 2] - bare[bare.size() / 2];
        std::printf("difference (median)    %6.1f ms   goal: zelvo_mirror <= 400 ms\n", difference);
        char ours[64], reference[64];
        std::snprintf(ours, sizeof ours, "%.1f ms over bare Qt", difference);
        std::snprintf(reference, sizeof reference, "bare Qt %.1f ms", bare[bare.size() / 2]);
        zelvo::bench::printFigure({"program start to main window (median)", ours, reference,
                                   difference, "<= 400 ms", difference <= 400});
    }
    return 0;
}
