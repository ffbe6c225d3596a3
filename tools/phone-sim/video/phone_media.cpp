#include "tools/phone-sim/video/phone_media.h"

namespace zelvo::sim {

PhoneMedia::PhoneMedia(VideoSize physicalPortrait) : screen_(physicalPortrait) {
    observerId_ = screen_.addObserver([this](ScreenChange change) { onScreenChange(change); });
}

PhoneMedia::~PhoneMedia() {
    screen_.removeObserver(observerId_);
}

void PhoneMedia::onScreenChange(ScreenChange change) {
    if (change != ScreenChange::PhoneClipboard)
        return;
    std::string text = screen_.clipboard();
    std::lock_guard lock(serversMutex_);
    for (RunningServer* server : servers_)
        server->phoneClipboardChanged(text);
}

void PhoneMedia::stallFor(std::chrono::milliseconds duration) {
    {
        std::lock_guard lock(stallMutex_);
        stalledUntil_ = std::chrono::steady_clock::now() + duration;
    }
    stallChanged_.notify_all();
}

bool PhoneMedia::waitWhileStalled(std::stop_token stop) {
    std::unique_lock lock(stallMutex_);
    while (!stop.stop_requested()) {
        auto until = stalledUntil_;
        if (std::chrono::steady_clock::now() >= until)
            return true;
        // Wakes early when the stall is changed, so a new stall takes over.
        stallChanged_.wait_until(lock, stop, until, [&] { return stalledUntil_ != until; });
    }
    return false;
}

int PhoneMedia::killServers() {
    std::lock_guard lock(serversMutex_);
    for (RunningServer* server : servers_)
        server->kill();
    return static_cast<int>(servers_.size());
}

int PhoneMedia::runningServers() const {
    std::lock_guard lock(serversMutex_);
    return static_cast<int>(servers_.size());
}

void PhoneMedia::attach(RunningServer* server) {
    std::lock_guard lock(serversMutex_);
    servers_.insert(server);
}

void PhoneMedia::detach(RunningServer* server) {
    std::lock_guard lock(serversMutex_);
    servers_.erase(server);
}

}  // namespace zelvo::sim
