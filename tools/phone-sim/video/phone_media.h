#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "tools/phone-sim/video/hostile_mode.h"
#include "tools/phone-sim/video/screen_model.h"

namespace zelvo::sim {

// A video server while it runs, as the phone's faults and clipboard see it.
class RunningServer {
  public:
    virtual ~RunningServer() = default;
    // Ends the server at once, as if its process was killed.
    virtual void kill() = 0;
    // A copy made on the phone; sent to the PC when clipboard sync is on.
    virtual void phoneClipboardChanged(const std::string& text) = 0;
};

// One phone's media side: its screen, the running video servers and the
// faults the control interface injects into them (kill, stall, no H.265).
class PhoneMedia {
  public:
    explicit PhoneMedia(VideoSize physicalPortrait);
    ~PhoneMedia();
    PhoneMedia(const PhoneMedia&) = delete;
    PhoneMedia& operator=(const PhoneMedia&) = delete;

    ScreenModel& screen() { return screen_; }

    // A server asked for H.265 exits at start while this is on.
    void setNoHevc(bool on) { noHevc_ = on; }
    bool noHevc() const { return noHevc_; }

    // The next video server misbehaves this way (control command
    // "hostile"); it takes the mode, so the one after it behaves.
    void armHostile(HostileMode mode) { hostile_ = mode; }
    HostileMode takeHostile() { return hostile_.exchange(HostileMode::Off); }

    // Every running server stops writing for `duration` from now.
    void stallFor(std::chrono::milliseconds duration);
    // Blocks while a stall lasts; false when stop was requested.
    bool waitWhileStalled(std::stop_token stop);

    // Kills every running server; returns how many there were.
    int killServers();
    int runningServers() const;

    // Called by a server between its start and its end.
    void attach(RunningServer* server);
    void detach(RunningServer* server);

  private:
    void onScreenChange(ScreenChange change);

    ScreenModel screen_;
    std::atomic<bool> noHevc_{false};
    std::atomic<HostileMode> hostile_{HostileMode::Off};

    std::mutex stallMutex_;
    std::condition_variable_any stallChanged_;
    std::chrono::steady_clock::time_point stalledUntil_{};

    mutable std::mutex serversMutex_;
    std::set<RunningServer*> servers_;
    int observerId_ = 0;
};

}  // namespace zelvo::sim
