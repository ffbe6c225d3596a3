// zelvo-phone-sim: a simulated Android phone that the real adb server attaches.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "tools/phone-sim/control_server.h"
#include "tools/phone-sim/phone.h"
#include "tools/phone-sim/wireless_debugging.h"

#if __has_include("tools/phone-sim/video/video_programs.h")
#include "tools/phone-sim/video/video_programs.h"
#define ZELVO_SIM_HAS_VIDEO 1
#endif

namespace {

using zelvo::sim::PhoneOptions;

constexpr const char* kUsage =
    "usage: zelvo-phone-sim [--serial S] [--model M] [--marketname N] [--manufacturer M]\n"
    "         [--android N] [--sdk N] [--screen WxH] [--storage DIR] [--wifi-ip A.B.C.D]\n"
    "         (--emulator PORT | --listen HOST:PORT) [--unauthorized] [--control PATH]\n"
    "         [--log FILE] [--adb-port N] [--jvm-clock-helper]\n"
    "  --jvm-clock-helper  the clock helper (app_process / Reloj) runs the pushed dex itself\n"
    "    on this machine's JVM, converted once with enjarify, when enjarify and java are on\n"
    "    PATH; otherwise, and by default, the simulator answers from its own clock\n"
    "app_process, as on a phone, runs the video server (com.genymobile.scrcpy.Server 5.0.1)\n"
    "  only from a zip archive holding a loadable classes.dex, such as the test archive\n"
    "  zelvo-phone-sim-server.zip beside this program; anything else fails with an error\n"
    "  line on its output and exit status 1, and no socket is opened\n"
    "control (JSON lines on --control), among others:\n"
    "  {\"cmd\":\"hostile\",\"mode\":M}  the next video server breaks the stream on purpose,\n"
    "    M one of: zero-length, huge-length (a media packet length of 0 / 0xFFFFFFFF),\n"
    "    byte-by-byte (one byte per write), tiny-packets (10^6 one-byte packets after the\n"
    "    first frame), huge-frame (65535x65535 announced), garbage-config (random parameter\n"
    "    sets), huge-clipboard (a clipboard message of 0xFFFFFFFF bytes announced),\n"
    "    half-handshake (30 of the 64 name bytes, then silence), unterminated-name (64 bytes\n"
    "    without a zero), unknown-codec (\"av01\"); off disarms\n"
    "  {\"cmd\":\"pairing-code\"}  wireless debugging shows a six-digit pairing code: the\n"
    "    reply has it and the pairing port (adb pair 127.0.0.1:PORT CODE, or on --wifi-ip)\n"
    "  {\"cmd\":\"scan-qr\",\"text\":T}  the user scanned the QR text T\n"
    "    (WIFI:T:ADB;S:NAME;P:PASSWORD;;): pairing opens for its password\n"
    "  {\"cmd\":\"wireless-debugging\",\"on\":B}  turned on (the reply has the connect port,\n"
    "    where paired computers connect over TLS) or off (both ports close)\n"
    "  {\"cmd\":\"rotate-connect-port\"}  another connect port, as after a reboot\n";

std::optional<int> toInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<uint16_t> toPort(std::string_view text) {
    const auto value = toInt(text);
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

struct Options {
    PhoneOptions phone;
    std::string control;
    bool jvmClockHelper = false;
};

// Nothing when the command line is wrong (the reason is printed).
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    o.phone.adbPort = zelvo::platform::adbServerPort();
    auto& id = o.phone.identity;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--unauthorized") {
            o.phone.unauthorized = true;
            continue;
        }
        if (flag == "--jvm-clock-helper") {
            o.jvmClockHelper = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zelvo-phone-sim: %s needs a value\n%s", argv[i], kUsage);
            return std::nullopt;
        }
        const std::string value = argv[++i];
        bool good = true;
        if (flag == "--serial") {
            id.serial = value;
        } else if (flag == "--model") {
            id.model = value;
        } else if (flag == "--marketname") {
            id.marketName = value;
        } else if (flag == "--manufacturer") {
            id.manufacturer = value;
        } else if (flag == "--android") {
            id.android = value;
        } else if (flag == "--sdk") {
            id.sdk = value;
            good = toInt(value).has_value();
        } else if (flag == "--screen") {
            const auto x = value.find('x');
            const auto w = toInt(std::string_view(value).substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt
                                                  : toInt(std::string_view(value).substr(x + 1));
            good = w && h && *w > 0 && *h > 0;
            if (good)
                id.screen = {*w, *h};
        } else if (flag == "--storage") {
            o.phone.storage = value;
        } else if (flag == "--wifi-ip") {
            id.wifiIp = value;
        } else if (flag == "--emulator") {
            o.phone.emulator = toPort(value);
            good = o.phone.emulator.has_value();
        } else if (flag == "--listen") {
            const auto colon = value.rfind(':');
            const auto port =
                colon == std::string::npos ? std::nullopt : toPort(value.substr(colon + 1));
            good = port.has_value();
            if (good) {
                o.phone.listenHost = value.substr(0, colon);
                o.phone.listenPort = *port;
            }
        } else if (flag == "--control") {
            o.control = value;
        } else if (flag == "--log") {
            o.phone.logFile = value;
        } else if (flag == "--adb-port") {
            const auto port = toPort(value);
            good = port.has_value();
            if (good)
                o.phone.adbPort = *port;
        } else {
            std::fprintf(stderr, "zelvo-phone-sim: unknown option %s\n%s", argv[i - 1], kUsage);
            return std::nullopt;
        }
        if (!good) {
            std::fprintf(stderr, "zelvo-phone-sim: bad value for %s: %s\n", argv[i - 1],
                         value.c_str());
            return std::nullopt;
        }
    }
    if (o.phone.emulator.has_value() == (o.phone.listenPort != 0)) {
        std::fprintf(stderr, "zelvo-phone-sim: give exactly one of --emulator and --listen\n%s",
                     kUsage);
        return std::nullopt;
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options)
        return 2;

    // Every thread inherits this mask: only the main thread takes the
    // stop signals, in sigwait(); broken connections are errors, not signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    zelvo::sim::Phone phone(options->phone);
#ifdef ZELVO_SIM_HAS_VIDEO
    zelvo::sim::registerVideoPrograms(
        phone, {options->jvmClockHelper, phone.tempFolder() / "clock-helper-jars"});
#endif
    const auto& identity = phone.state().identity();
    zelvo::sim::WirelessDebugging wireless(
        phone, identity.wifiIp.empty() ? "127.0.0.1" : identity.wifiIp,
        "adb-" + identity.serial + "-zsim",
        std::filesystem::path(zelvo::platform::programDirectory()) / "zelvo-phone-sim-pairing",
        [&phone](zelvo::platform::UniqueFd plain) { phone.attachWifi(std::move(plain)); });
    wireless.registerControlCommands(phone);
    zelvo::sim::ControlServer control(phone, [] { ::kill(::getpid(), SIGTERM); });
    if (!options->control.empty() && !control.start(options->control)) {
        std::fprintf(stderr, "zelvo-phone-sim: cannot listen on %s\n", options->control.c_str());
        return 1;
    }
    if (const auto error = phone.start()) {
        std::fprintf(stderr, "zelvo-phone-sim: %s\n", error->c_str());
        return 1;
    }
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    control.stop();
    phone.stop();
    return 0;
}
