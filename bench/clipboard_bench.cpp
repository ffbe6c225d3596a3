// Clipboard sync latency, in one run on this machine: a mirror of the
// simulated phone (360 x 800) in a real phone window, and another program on
// the X display (zelvo-clipboard-peer) copying and reading as a desktop
// program would.
//
//  1. Phone to PC: from the simulated phone's copy to the other program
//     seeing the PC clipboard change; against the reference of this process
//     writing the clipboard itself and the other program seeing it (the X
//     clipboard's own cost).
//  2. PC to phone: from the other program owning the clipboard to the
//     phone's log holding the set-clipboard message; against the reference
//     of one round trip to the phone's log (how finely this is observed).
//
// 100 copies each way; p50 and p95 in milliseconds. Needs an X display:
//   xvfb-run -a bin/clipboard_bench [copies]

#include <QApplication>
#include <QClipboard>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/session/mirror_session.h"
#include "core/window/phone_session_window.h"
#include "tests/support/clipboard_peer.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using bench::percentile;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Condition>
bool spinUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void print(const char* what, const std::vector<double>& ours, const char* reference,
           const std::vector<double>& theirs) {
    const double p95 = percentile(ours, 0.95), referenceP95 = percentile(theirs, 0.95);
    std::printf("%-14s p50 %7.2f ms  p95 %7.2f ms   | %-34s p50 %7.2f ms  p95 %7.2f ms\n", what,
                percentile(ours, 0.5), p95, reference, percentile(theirs, 0.5), referenceP95);
    char value[32], referenceText[32];
    std::snprintf(value, sizeof value, "p95 %.1f ms", p95);
    std::snprintf(referenceText, sizeof referenceText, "p95 %.1f ms", referenceP95);
    bench::printFigure(
        {std::string("clipboard ") + what, value, referenceText, p95, "p95 <= 100 ms", p95 <= 100});
}

int run(int copies) {
    test::ClipboardPeer peer;
    test::IsolatedAdbServer adb;
    test::PhoneSim::Options small;
    small.screen = "360x800";
    test::PhoneSim phone(adb, small);
    if (!peer.started() || !phone.start()) {
        std::fprintf(stderr, "the other X client or the simulated phone did not start\n");
        return 1;
    }
    std::mutex mutex;
    bool connected = false;
    auto session = std::make_unique<MirrorSession>(
        phone.serial(), "Pixel Sim", SessionOptions{},
        [&](const std::string&, SessionReport report) {
            const auto* state = std::get_if<SessionStateReport>(&report);
            std::lock_guard lock(mutex);
            connected = connected || (state && state->state == SessionState::connected);
        },
        [](PhoneWindowHost& host) { return std::make_unique<PhoneSessionWindow>(host); });
    if (!spinUntil([&] {
            std::lock_guard lock(mutex);
            return connected;
        })) {
        std::fprintf(stderr, "the mirror did not connect\n");
        return 1;
    }

    // Phone to PC, and the X clipboard alone.
    std::vector<double> phoneToPc, xAlone;
    for (int i = 0; i < copies; ++i) {
        const auto start = Clock::now();
        phone.command("copy", {{"text", QStringLiteral("del teléfono %1").arg(i)}});
        if (!peer.waitForChanges(2 * i + 1))
            return std::fprintf(stderr, "phone copy %d never reached the PC\n", i), 1;
        phoneToPc.push_back(millisecondsSince(start));

        const auto local = Clock::now();
        QGuiApplication::clipboard()->setText(QStringLiteral("de este programa %1").arg(i));
        if (!peer.waitForChanges(2 * i + 2))
            return std::fprintf(stderr, "local copy %d never reached the other program\n", i), 1;
        xAlone.push_back(millisecondsSince(local));
    }

    // PC to phone, and one look at the phone's log.
    std::vector<double> pcToPhone, lookAtLog;
    qint64 since = 0;
    for (const auto& e : phone.events())
        since = std::max<qint64>(since, e.toObject()["seq"].toInteger());
    for (int i = 0; i < copies; ++i) {
        const QString text = QStringLiteral("del PC %1").arg(i);
        const auto start = Clock::now();
        peer.set(text);
        const bool arrived = spinUntil([&] {
            const auto look = Clock::now();
            const QJsonArray events = phone.events(since);
            lookAtLog.push_back(millisecondsSince(look));
            for (const auto& value : events) {
                const QJsonObject e = value.toObject();
                since = std::max<qint64>(since, e["seq"].toInteger());
                if (e["msg"] == "set_clipboard" && e["text"] == text)
                    return true;
            }
            return false;
        });
        if (!arrived)
            return std::fprintf(stderr, "PC copy %d never reached the phone\n", i), 1;
        pcToPhone.push_back(millisecondsSince(start));
    }
    session.reset();

    std::printf("clipboard sync, %d copies each way (target: p95 under 100 ms)\n", copies);
    print("phone -> PC", phoneToPc, "X clipboard alone (reference)", xAlone);
    print("PC -> phone", pcToPhone, "one look at the phone's log (ref.)", lookAtLog);
    return 0;
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    return zelvo::run(copies);
}
