#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zelvo {

// The steps from a session's start to its first picture, in the order they
// complete on the session thread. Each mark is the moment its step ended.
enum class OpenStep {
    outputReady,       // the window's frame sink is open
    attemptStarted,    // a connection attempt begins
    settingsPrepared,  // stay-awake and rotation put right on the phone
    jarsRemoved,       // older server copies deleted
    pushed,            // the server file is on the phone
    forwarded,         // adb forwards a local port to the server's socket
    serverStarted,     // the adb child that runs the server is started
    videoConnected,    // the video socket got the server's ready byte
    controlConnected,  // the control socket is connected
    headerRead,        // device name and codec id read
    decoderOpened,     // the decoder is ready
    firstPacket,       // the first media packet arrived
    firstDecoded,      // the decoder gave its first picture
    firstPresented,    // the sink showed it
};
inline constexpr std::size_t kOpenStepCount =
    static_cast<std::size_t>(OpenStep::firstPresented) + 1;

// Short English name of a step, for benchmark and log output.
std::string_view openStepName(OpenStep step);

// When each step of the latest attempt ended, written by the session thread
// and readable from any thread; a step not reached (yet) has no time.
// Diagnostics only: nothing in the session depends on it.
class OpenTimeline {
  public:
    using Clock = std::chrono::steady_clock;

    void mark(OpenStep step);
    // Clears the marks of the attempt steps (all but outputReady) and
    // counts connect tries from zero again.
    void startAttempt();
    void countConnectTry() { connectTries_.fetch_add(1, std::memory_order_relaxed); }

    std::optional<Clock::time_point> at(OpenStep step) const;
    // Video connect tries of the latest attempt (1 when the server answered
    // the first one).
    int connectTries() const { return connectTries_.load(std::memory_order_relaxed); }

  private:
    std::array<std::atomic<Clock::rep>, kOpenStepCount> marks_{};  // 0: not reached
    std::atomic<int> connectTries_{0};
};

}  // namespace zelvo
