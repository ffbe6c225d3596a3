#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/process.h"
#include "core/platform/worker.h"

namespace zelvo {

// How the probe reaches the phone's clock helper. The helper answers every
// line it reads with one line: its clock in nanoseconds, on the clock of the
// video's presentation times.
struct ClockHelper {
    std::function<void()> install;  // put the helper on the phone
    // Start it with stdin and stdout pipes; null when it cannot start.
    std::function<std::unique_ptr<platform::ChildProcess>()> launch;
    std::function<void()> uninstall;  // it is loaded: its file can go
};

// The helper of the phone with that adb serial: "zelvo-reloj.dex" beside the
// program, pushed to /data/local/tmp and run with app_process.
ClockHelper phoneClockHelper(const std::string& serial);

// The PC's clock for the probe: CLOCK_MONOTONIC in milliseconds.
double pcMilliseconds();

// Measures how old the picture is when the GPU has drawn it: from the
// phone's capture of a frame (its presentation time, on the phone's clock)
// to the end of the frame's draw on the PC.
//
// A helper thread estimates the offset between the two clocks every 10 s,
// from the fastest of 25 request/answer exchanges with the phone's clock
// helper (the middle of that exchange is taken as the moment the phone read
// its clock). Once an offset exists, the session thread measures one frame
// at a time: submit() when it was drawn, finished() when its GPU fence has
// signalled; takeMedian() once a second.
class LatencyProbe {
  public:
    static constexpr int kProbesPerRound = 25;
    static constexpr std::size_t kMaxSamples = 500;

    explicit LatencyProbe(ClockHelper helper);
    ~LatencyProbe() { stop(); }
    LatencyProbe(const LatencyProbe&) = delete;
    LatencyProbe& operator=(const LatencyProbe&) = delete;

    // Starts the helper thread.
    void start();
    // Ends the helper (which ends a read waiting on it) and joins the thread.
    // The samples go; harmless twice.
    void stop();

    // Session thread, for each drawn frame: whether it is now the measured
    // one. Not before an offset exists, nor while another frame is measured.
    bool submit(int64_t ptsMicroseconds);
    // Session thread: the measured frame's GPU work is done now. Its latency
    // becomes a sample when it is above 0 and below 2000 ms.
    void finished();
    // Session thread: the measured frame's end could not be seen; no sample.
    void abandon() { inFlight_ = false; }

    // The median of the samples since the last call (the upper one of an
    // even count), -1 without samples; the samples are cleared.
    double takeMedian();
    // The sample list as finished() fills it (at most 500 kept).
    void addSample(double milliseconds);

    // PC milliseconds minus phone milliseconds, once a round succeeded.
    std::optional<double> offset() const;

  private:
    void runHelper(const platform::StopToken& stop);
    bool keepProcess(std::unique_ptr<platform::ChildProcess> process,
                     const platform::StopToken& stop);
    void measureRounds(const platform::StopToken& stop, bool& firstReply);
    std::optional<double> measureRound(const platform::StopToken& stop, bool& firstReply);
    void endProcess();

    ClockHelper helper_;
    std::mutex lock_;  // process_, samples_
    std::unique_ptr<platform::ChildProcess> process_;
    std::vector<double> samples_;
    std::atomic<bool> inFlight_{false};
    int64_t framePts_ = 0;  // session thread
    std::atomic<bool> offsetValid_{false};
    std::atomic<double> offset_{0};
    platform::Worker worker_;
};

// One helper reply as nanoseconds: a line of 1 to 18 decimal digits above 0
// (so at most about 31 years of uptime). Anything else is no reading.
std::optional<int64_t> parseClockReply(std::string_view line);

}  // namespace zelvo
