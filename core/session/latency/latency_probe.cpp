#include "core/session/latency/latency_probe.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>

#include "core/adb/adb_runner.h"
#include "core/platform/program_directory.h"
#include "core/platform/socket.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kHelperFile = "zelvo-reloj.dex";
constexpr std::string_view kPhonePath = "/data/local/tmp/zelvo-mirror-reloj.dex";
constexpr auto kRoundPause = 10000ms;
constexpr double kNoRoundTrip = 1e9;
constexpr double kSlowestUsefulRoundTrip = 1e8;
constexpr double kMaxLatencyMs = 2000;
// A helper that has not answered a request in this time is taken as hung.
constexpr int kReplyTimeoutMs = 3000;
constexpr std::size_t kMaxReply = 64;

// Writes "x\n" to the helper. A helper that went away gives EPIPE (this
// thread blocks SIGPIPE) and ends the round.
bool request(int fd) {
    const uint8_t bytes[2] = {'x', '\n'};
    return platform::writeAll(fd, bytes);
}

// One reply line, read a byte at a time so nothing of the next is taken.
// Nothing on end of file, an error, a silent helper or an endless line.
std::optional<std::string> readReply(int fd) {
    std::string line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kReplyTimeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        if (line.size() == kMaxReply)
            return std::nullopt;
        line.push_back(c);
    }
}

void blockSigpipeOnThisThread() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

double pcMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::optional<int64_t> parseClockReply(std::string_view line) {
    if (line.empty() || line.size() > 18)
        return std::nullopt;
    int64_t nanos = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), nanos);
    if (error != std::errc() || end != line.data() + line.size() || nanos <= 0 ||
        line.front() == '-' || line.front() == '+')
        return std::nullopt;
    return nanos;
}

ClockHelper phoneClockHelper(const std::string& serial) {
    const std::string phonePath(kPhonePath);
    return {
        .install =
            [serial, phonePath] {
                (void)runAdb(serial,
                             {"push", platform::programDirectory() + "/" + std::string(kHelperFile),
                              phonePath});
            },
        .launch =
            [serial, phonePath] {
                return launchAdb(serial,
                                 {"shell", "-T", "CLASSPATH=" + phonePath + " app_process / Reloj"},
                                 true, true, true);
            },
        .uninstall =
            [serial, phonePath] {
                (void)runAdb(serial, {"shell", "rm -f " + phonePath});
            },
    };
}

LatencyProbe::LatencyProbe(ClockHelper helper) : helper_(std::move(helper)) {
}

void LatencyProbe::start() {
    worker_.start("zelvo-clock", [this](const platform::StopToken& stop) { runHelper(stop); });
}

void LatencyProbe::stop() {
    worker_.requestStop();
    endProcess();  // a read waiting on the helper ends with it
    worker_.stop();
    std::lock_guard guard(lock_);
    samples_.clear();
}

bool LatencyProbe::submit(int64_t ptsMicroseconds) {
    if (!offsetValid_ || inFlight_.exchange(true))
        return false;
    framePts_ = ptsMicroseconds;
    return true;
}

void LatencyProbe::finished() {
    if (!inFlight_)
        return;
    addSample(pcMilliseconds() - (static_cast<double>(framePts_) / 1000.0 + offset_.load()));
    inFlight_ = false;
}

void LatencyProbe::addSample(double milliseconds) {
    if (milliseconds <= 0 || milliseconds >= kMaxLatencyMs)
        return;
    std::lock_guard guard(lock_);
    if (samples_.size() < kMaxSamples)
        samples_.push_back(milliseconds);
}

double LatencyProbe::takeMedian() {
    std::lock_guard guard(lock_);
    if (samples_.empty())
        return -1;
    const auto middle = samples_.begin() + static_cast<std::ptrdiff_t>(samples_.size() / 2);
    std::nth_element(samples_.begin(), middle, samples_.end());
    const double median = *middle;
    samples_.clear();
    return median;
}

std::optional<double> LatencyProbe::offset() const {
    if (!offsetValid_)
        return std::nullopt;
    return offset_.load();
}

void LatencyProbe::runHelper(const platform::StopToken& stop) {
    blockSigpipeOnThisThread();
    helper_.install();
    bool firstReply = true;
    if (!stop.stopRequested() && keepProcess(helper_.launch(), stop)) {
        measureRounds(stop, firstReply);
        std::lock_guard guard(lock_);
        if (process_)
            process_->kill();
        process_.reset();  // closes the pipes: nobody reads them any more
    }
    // A helper that never answered did not take its file away: the file
    // must not stay on the phone.
    if (firstReply)
        helper_.uninstall();
}

// A round now and every 10 s, until one fails or stop.
void LatencyProbe::measureRounds(const platform::StopToken& stop, bool& firstReply) {
    for (;;) {
        const auto candidate = measureRound(stop, firstReply);
        if (!candidate)
            return;
        offset_ = *candidate;
        offsetValid_ = true;
        if (!stop.sleepFor(kRoundPause))
            return;
    }
}

// Keeps the started helper where stop() finds it. False when there is none,
// or stop came first (then it is ended here).
bool LatencyProbe::keepProcess(std::unique_ptr<platform::ChildProcess> process,
                               const platform::StopToken& stop) {
    if (!process)
        return false;
    std::lock_guard guard(lock_);
    if (stop.stopRequested()) {
        process->kill();
        return false;
    }
    process_ = std::move(process);
    return true;
}

// 25 exchanges; the offset of the fastest, or nothing when the round failed
// (stop, a helper that went away, went silent or answered nonsense) or no
// exchange was fast enough.
std::optional<double> LatencyProbe::measureRound(const platform::StopToken& stop,
                                                 bool& firstReply) {
    int in;
    int out;
    {
        std::lock_guard guard(lock_);
        if (!process_)
            return std::nullopt;
        in = process_->stdinWrite().get();
        out = process_->stdoutRead().get();
    }
    double best = kNoRoundTrip;
    double candidate = 0;
    for (int probe = 0; probe < kProbesPerRound; ++probe) {
        if (stop.stopRequested())
            return std::nullopt;
        const double t0 = pcMilliseconds();
        if (!request(in))
            return std::nullopt;
        const auto reply = readReply(out);
        const double t1 = pcMilliseconds();
        if (!reply)
            return std::nullopt;
        if (firstReply) {
            // The helper is running from its file by now; the file can go.
            // The first answer is not used: it carried the start-up.
            firstReply = false;
            helper_.uninstall();
            continue;
        }
        const auto nanos = parseClockReply(*reply);
        if (!nanos)
            return std::nullopt;
        if (t1 - t0 < best) {
            best = t1 - t0;
            candidate = (t0 + t1) * 0.5 - static_cast<double>(*nanos) / 1e6;
        }
    }
    if (best >= kSlowestUsefulRoundTrip)
        return std::nullopt;
    return candidate;
}

// Ends the helper, if one runs: a read waiting on it sees the end of its
// output. The helper thread closes the pipes when it leaves.
void LatencyProbe::endProcess() {
    std::lock_guard guard(lock_);
    if (process_)
        process_->kill();
}

}  // namespace zelvo
