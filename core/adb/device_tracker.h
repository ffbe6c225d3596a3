#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/adb/device_list.h"
#include "core/adb/forwards.h"
#include "core/platform/worker.h"

namespace zelvo {

using DeviceListCallback = std::function<void(DeviceList)>;

// Keeps a live list of the phones adb sees: one long-lived connection to
// the adb server streams host:track-devices-l; every list received goes to
// the callback (on the tracking thread). A lost connection reports exactly
// one empty list, restarts the server and reconnects after a second, for as
// long as the tracker runs. The stream does not announce every change of
// state (a phone that has not accepted this computer stays "offline" in it
// while the server knows it as "unauthorized"; a network phone whose
// connection drops turns "offline" while the server retries, unannounced),
// so while a listed phone is offline or on the network the server is also
// asked once a second.
class DeviceTracker {
  public:
    struct Environment {
        AdbCommandRunner runAdb;  // runs "start-server", "forward --list", ...
        uint16_t serverPort;      // the adb server's TCP port on 127.0.0.1
    };
    // The real adb beside the program and the configured server port.
    static Environment systemEnvironment();

    explicit DeviceTracker(DeviceListCallback callback,
                           Environment environment = systemEnvironment());
    DeviceTracker(const DeviceTracker&) = delete;
    DeviceTracker& operator=(const DeviceTracker&) = delete;
    ~DeviceTracker();  // stops

    void start();
    // Ends the thread promptly, even inside a blocked receive; after it
    // returns the callback is not called again. Not from the callback.
    void stop();

  private:
    void run(const platform::StopToken& stop);
    // One connection, until it fails or stop is asked.
    void trackOnce(const platform::StopToken& stop);
    // host:devices-l on a connection of its own.
    std::optional<DeviceList> askOnce(const platform::StopToken& stop);

    DeviceListCallback callback_;
    Environment environment_;
    platform::Worker worker_;
};

}  // namespace zelvo
