// The plug-in as the app reaches it, for benchmarks: the method and event
// channels on the program's in-process messenger, the real phone windows
// (each frame sink wrapped to count the frames it shows), the device
// tracker. GUI thread only.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contract/events.h"
#include "contract/requests.h"
#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace zelvo {
class MirrorSession;
}

namespace zelvo::bench {

using Clock = std::chrono::steady_clock;

// Runs the GUI thread's events until done() holds or the limit passes.
bool spinUntil(const std::function<bool()>& done, int limitMs);

class PluginDriver {
  public:
    PluginDriver();
    ~PluginDriver();
    PluginDriver(const PluginDriver&) = delete;
    PluginDriver& operator=(const PluginDriver&) = delete;

    // Whether a device list event lists the phone in state "device" (waits).
    bool phoneListed(const std::string& serial);

    // Sends one method call; when its answer came, and whether it succeeded.
    struct Answer {
        bool ok = false;
        Clock::time_point at;
    };
    std::optional<Answer> call(const std::string& method, engine::EncodableValue arguments);

    // "abrir" and the moment it was asked; nullopt when it was refused.
    std::optional<Clock::time_point> open(const contract::OpenMirrorRequest& request);
    // When the first "sesion" event in that state for that serial arrived,
    // among the events from index `from` on; nullopt after the limit.
    std::optional<Clock::time_point> waitForState(const std::string& serial,
                                                  contract::SessionState state, std::size_t from,
                                                  int limitMs = 20000);
    // "cerrar", then waits for "cerrado".
    bool close(const std::string& serial);

    std::size_t eventCount() const { return received_.size(); }
    // The open mirror's session, null when none (valid until it closes).
    MirrorSession* session(const std::string& serial) const;
    // Frames the phone's windows have shown since the driver started.
    uint64_t framesShown(const std::string& serial) const;

  private:
    QWidget mainWindow_;
    engine::MessengerHub hub_;
    std::unique_ptr<engine::PluginRegistrar> registrar_;
    std::unique_ptr<engine::MethodChannel> methods_;
    std::unique_ptr<engine::EventChannel> events_;
    std::vector<std::pair<Clock::time_point, engine::EncodableValue>> received_;
    std::map<std::string, MirrorSession*> sessions_;
    std::map<std::string, std::shared_ptr<std::atomic<uint64_t>>> frames_;
};

}  // namespace zelvo::bench
