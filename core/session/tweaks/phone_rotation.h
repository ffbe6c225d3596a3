#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "core/platform/worker.h"
#include "core/session/session_window.h"
#include "core/session/tweaks/phone_settings_files.h"

namespace zelvo {

// Turns the phone between portrait and landscape by locking its rotation,
// and puts its own rotation mode back afterwards: at the end of every
// connection, and at the start of the next one when a killed run left it
// changed. The mode found before the first turn ("free" or "lock 0".."lock
// 3") is kept in memory and in a restore file named after the adb serial
// ("giro-<serial's letters and digits>.txt").
class PhoneRotation {
  public:
    struct Hooks {
        PhoneCommand adb;
        std::function<PictureSize()> shownFrameSize;  // the picture on screen now
        std::function<void()> rotateDevice;           // the control channel's rotate message
        std::function<void(std::string)> notice;
    };

    PhoneRotation(const std::string& serial, Hooks hooks);
    ~PhoneRotation() { stop(); }
    PhoneRotation(const PhoneRotation&) = delete;
    PhoneRotation& operator=(const PhoneRotation&) = delete;

    // Any thread: turns the phone on a thread of its own. A request while a
    // turn runs is dropped (false).
    bool turn();
    // Puts the phone's own mode back and forgets it (deletes the file). Waits
    // for a running turn.
    void restore();
    // Ends a running turn at once (no notice) and joins it.
    void stop() { worker_.stop(); }
    // Whether a turn is running.
    bool busy() const { return busy_.load(); }

    // "free" or "lock " + one digit 0-3.
    static bool isMode(std::string_view mode);

  private:
    void turnNow(const platform::StopToken& stop);
    bool waitForOrientation(bool landscape, const platform::StopToken& stop);
    void keepMode(std::string mode);  // under lock_

    Hooks hooks_;
    const std::string key_;
    std::mutex lock_;  // savedMode_ and the file
    std::string savedMode_;
    std::atomic<bool> busy_{false};
    platform::Worker worker_;
};

}  // namespace zelvo
