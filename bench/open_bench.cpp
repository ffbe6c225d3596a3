// "abrir" to the first picture on screen, step by step, against a simulated
// phone behind an isolated adb server, in one run on this machine:
//
//  - ours: the plug-in as the app reaches it (the method channel
//    "zelvo_core/metodos" on the same in-process messenger the program uses,
//    the real phone window with its OpenGL output, the device tracker), N
//    opens of a 360x800 phone, each closed again before the next. Every step
//    of the session's open (push, server start, forward, the two connects,
//    the first packet, decode, present) is read from the session's timeline;
//    the end is the "conectado" event reaching the UI side.
//  - the reference: the adb commands an open issues, run bare one after
//    another through the same adb server and the same runner (what the adb
//    round trips alone cost), and a bare `adb shell true`.
//
// Needs an X display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/open_bench [opens]

#include <QApplication>
#include <QJsonArray>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/plugin_driver.h"
#include "contract/requests.h"
#include "core/adb/adb_runner.h"
#include "core/platform/program_directory.h"
#include "core/session/mirror_session.h"
#include "core/session/open_timeline.h"
#include "core/session/server_command.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using bench::percentile;

using bench::Clock;
using namespace std::chrono_literals;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One open as the UI sees it, with the session's own marks.
struct OpenRun {
    Clock::time_point asked;
    Clock::time_point connected;  // the "conectado" event reached the UI side
    std::array<std::optional<Clock::time_point>, kOpenStepCount> steps;
    int connectTries = 0;
};

std::optional<OpenRun> openOnce(bench::PluginDriver& plugin, const std::string& serial) {
    const std::size_t from = plugin.eventCount();
    contract::OpenMirrorRequest request;
    request.serial = serial;
    OpenRun run;
    const auto asked = plugin.open(request);
    const auto connected =
        asked ? plugin.waitForState(serial, contract::SessionState::connected, from) : std::nullopt;
    const MirrorSession* session = plugin.session(serial);
    if (!connected || session == nullptr)
        return std::nullopt;
    run.asked = *asked;
    run.connected = *connected;
    for (std::size_t i = 0; i < kOpenStepCount; ++i)
        run.steps[i] = session->openTimeline().at(static_cast<OpenStep>(i));
    run.connectTries = session->openTimeline().connectTries();
    return run;
}

// The adb commands of one open, run bare one after another: what the round
// trips alone cost.
double bareAdbSequenceMs(const std::string& serial) {
    const std::string server =
        platform::programDirectory() + "/" + std::string(server::kServerFile);
    const std::string remote = "/data/local/tmp/zelvo-bench.jar";
    const auto start = Clock::now();
    (void)runAdb(serial, {"shell", "getprop ro.serialno"});
    (void)runAdb(serial, {"shell", "settings get global stay_on_while_plugged_in"});
    (void)runAdb(serial, {"shell", "rm -f /data/local/tmp/zelvo-bench*.jar"});
    (void)runAdb(serial, {"push", server, remote});
    const auto forward = runAdb(serial, {"forward", "tcp:0", "localabstract:zelvo_bench"});
    const double ms = millisecondsBetween(start, Clock::now());
    if (forward) {
        const uint16_t port = server::parseForwardPort(*forward);
        (void)runAdb(serial, {"forward", "--remove", "tcp:" + std::to_string(port)});
    }
    return ms;
}

double bareShellMs(const std::string& serial) {
    const auto start = Clock::now();
    (void)runAdb(serial, {"shell", "true"});
    return millisecondsBetween(start, Clock::now());
}

// Waits until the phone runs no server of ours and adb holds no forward of
// ours, so one open's clean-up never overlaps the next open.
bool phoneIdle(test::PhoneSim& phone, const test::IsolatedAdbServer& adb) {
    return test::waitUntil(
        [&] {
            return phone.state()["state"].toObject()["servers"].toArray().isEmpty() &&
                   adb.adb("forward --list").output.find("scrcpy_") == std::string::npos;
        },
        10s);
}

int run(int opens) {
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    test::PhoneSim::Options options;
    options.screen = "360x800";
    test::PhoneSim phone(adb, options);
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    const std::string serial = phone.serial();

    // The reference, before and after ours, so load drift shows.
    std::vector<double> bareSequence;
    std::vector<double> bareShell;
    for (int i = 0; i < opens / 2; ++i) {
        bareSequence.push_back(bareAdbSequenceMs(serial));
        bareShell.push_back(bareShellMs(serial));
    }

    std::vector<OpenRun> runs;
    {
        bench::PluginDriver plugin;
        if (!plugin.phoneListed(serial)) {
            std::fprintf(stderr, "the plug-in never listed the phone\n");
            return 1;
        }
        for (int i = 0; i < opens; ++i) {
            if (!phoneIdle(phone, adb)) {
                std::fprintf(stderr, "the phone still runs a server from the last open\n");
                return 1;
            }
            const auto opened = openOnce(plugin, serial);
            if (!opened) {
                std::fprintf(stderr, "open %d never reached \"conectado\"\n", i + 1);
                return 1;
            }
            runs.push_back(*opened);
            if (!plugin.close(serial)) {
                std::fprintf(stderr, "open %d never reached \"cerrado\"\n", i + 1);
                return 1;
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    for (int i = opens / 2; i < opens; ++i) {
        bareSequence.push_back(bareAdbSequenceMs(serial));
        bareShell.push_back(bareShellMs(serial));
    }

    std::printf("%d opens of a 360x800 simulated phone, H.264, real window\n", opens);
    std::printf("%-22s %12s %12s %14s\n", "step ends", "median ms", "p95 ms", "step median ms");
    const auto row = [](const char* name, const std::vector<double>& at,
                        const std::vector<double>& step) {
        std::printf("%-22s %12.1f %12.1f %14.1f\n", name, percentile(at, 0.5), percentile(at, 0.95),
                    percentile(step, 0.5));
    };
    for (std::size_t i = 0; i < kOpenStepCount; ++i) {
        std::vector<double> at;
        std::vector<double> step;
        for (const OpenRun& r : runs) {
            if (!r.steps[i])
                continue;
            at.push_back(millisecondsBetween(r.asked, *r.steps[i]));
            // From the latest step that ended before it (steps may overlap).
            Clock::time_point before = r.asked;
            for (std::size_t j = 0; j < kOpenStepCount; ++j) {
                if (j != i && r.steps[j] && *r.steps[j] <= *r.steps[i] && *r.steps[j] > before)
                    before = *r.steps[j];
            }
            step.push_back(millisecondsBetween(before, *r.steps[i]));
        }
        const std::string name(openStepName(static_cast<OpenStep>(i)));
        row(name.c_str(), at, step);
    }
    std::vector<double> total;
    std::vector<double> toEvent;
    std::vector<double> tries;
    for (const OpenRun& r : runs) {
        total.push_back(millisecondsBetween(r.asked, r.connected));
        if (r.steps[kOpenStepCount - 1])
            toEvent.push_back(millisecondsBetween(*r.steps[kOpenStepCount - 1], r.connected));
        tries.push_back(r.connectTries);
    }
    row("\"conectado\" at the UI", total, toEvent);
    std::printf("video connect tries per open: median %.0f, max %.0f\n", percentile(tries, 0.5),
                percentile(tries, 1.0));

    const double shell = percentile(bareShell, 0.5);
    const double sequence = percentile(bareSequence, 0.5);
    // The halves apart: before the plug-in, the process is small; after it,
    // OpenGL and the codecs are mapped, and every fork copies their tables.
    const auto half = [](const std::vector<double>& values, bool second) {
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        return percentile(second ? std::vector<double>(middle, values.end())
                                 : std::vector<double>(values.begin(), middle),
                          0.5);
    };
    std::printf("bare `adb shell true` before the plug-in %.1f ms, after it %.1f ms\n",
                half(bareShell, false), half(bareShell, true));
    std::printf(
        "reference: bare `adb shell true` median %.1f ms; the open's five adb commands "
        "run bare one after another median %.1f ms (p95 %.1f)\n",
        shell, sequence, percentile(bareSequence, 0.95));
    const double median = percentile(total, 0.5);
    const double p95 = percentile(total, 0.95);
    std::printf("open -> first frame at the UI: median %.1f ms, p95 %.1f ms\n", median, p95);

    char value[64];
    char reference[96];
    std::snprintf(value, sizeof value, "%.0f ms (p95 %.0f)", median, p95);
    std::snprintf(reference, sizeof reference, "adb commands alone %.0f ms", sequence);
    bench::printFigure({"open to first frame (median of " + std::to_string(opens) + ")", value,
                        reference, median, "<= 400 ms", median <= 400});
    return 0;
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int opens = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    return zelvo::run(opens);
}
