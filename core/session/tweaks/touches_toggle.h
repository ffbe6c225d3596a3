#pragma once

#include <atomic>
#include <functional>

#include "core/platform/worker.h"
#include "core/session/tweaks/phone_settings_files.h"

namespace zelvo {

// Flips the session's show-touches option and the phone's show_touches
// setting with it, the adb command on a thread of its own.
class TouchesToggle {
  public:
    // changed runs on the calling thread with the new value, before the
    // phone is asked.
    TouchesToggle(PhoneCommand adb, std::function<void(bool shown)> changed)
        : adb_(std::move(adb)), changed_(std::move(changed)) {}
    ~TouchesToggle() { worker_.stop(); }
    TouchesToggle(const TouchesToggle&) = delete;
    TouchesToggle& operator=(const TouchesToggle&) = delete;

    // Any thread: flips shown and sets the phone to match. A request while
    // the previous one still runs is dropped (false), shown unchanged.
    bool toggle(std::atomic<bool>& shown);

  private:
    PhoneCommand adb_;
    std::function<void(bool)> changed_;
    std::atomic<bool> busy_{false};
    platform::Worker worker_;
};

}  // namespace zelvo
