#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/plugin/zelvo_core_plugin.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "tests/core/session/session_test_window.h"

namespace zelvo::test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// What one call on "zelvo_core/metodos" yielded on the UI side.
struct CallOutcome {
    std::optional<EncodableValue> value;
    std::optional<engine::ChannelError> error;
    bool done() const { return value || error; }
};

// Runs the event loop until `done()` holds or the limit passes.
bool spinUntil(const std::function<bool()>& done, int limitMs = 15000);
// Runs what is already queued for the GUI thread, and what that queues.
void flushEvents();

// A plug-in on an in-process messenger with a test "UI side": a method
// channel that calls the core and an event channel listener that keeps every
// event. Device lists are fed by the test unless `trackDevices` is set;
// mirrors get bare test windows.
class PluginFixture : public testing::Test {
  protected:
    void SetUp() override { start(false); }
    void TearDown() override { stop(); }

    void start(bool trackDevices);
    void stop();

    CallOutcome call(const std::string& method, EncodableValue arguments = EncodableMap{});
    // The success value; fails the test on an error.
    EncodableValue callOk(const std::string& method, EncodableValue arguments = EncodableMap{});

    void listen();
    void cancel();
    // Feeds a device list as the tracker would and waits for its event.
    void feedDevices(const DeviceList& devices);
    // The first event kept from index `from` on that satisfies `match`.
    std::optional<EncodableValue> waitForEvent(
        const std::function<bool(const EncodableValue&)>& match, std::size_t from = 0,
        int limitMs = 15000);
    std::vector<EncodableValue> eventsOfType(const std::string& tipo) const;

    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<engine::MessengerHub> hub;
    std::unique_ptr<engine::PluginRegistrar> registrar;
    ZelvoCorePlugin* plugin = nullptr;
    std::unique_ptr<engine::MethodChannel> methods;
    std::unique_ptr<engine::EventChannel> events;
    std::vector<EncodableValue> received;
    // The windows the plug-in asked for, and the hosts they were made for.
    std::vector<SessionTestWindow*> windows;
    std::vector<PhoneWindowHost*> hosts;
    QString programPath = QStringLiteral("/opt/Zelvo Mirror/zelvo_mirror");
    // Whether the desktop has a tray for the plug-in's icon (Xvfb has none).
    bool trayAvailable = true;
};

// The value under `key` in an event map; null when it has none.
EncodableValue field(const EncodableValue& event, const char* key);

EncodableValue device(const std::string& serial, const std::string& state,
                      const std::string& model);

}  // namespace zelvo::test
