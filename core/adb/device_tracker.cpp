#include "core/adb/device_tracker.h"

#include <algorithm>
#include <chrono>

#include "core/adb/adb_runner.h"
#include "core/adb/host_protocol.h"
#include "core/platform/socket.h"

namespace zelvo {
namespace {

// A device whose next state the stream may not announce: one offline, or one
// reached over the network ("HOST:PORT", adb's serial for `adb connect`, or
// an mDNS service name), whose lost connection the server keeps retrying as
// "offline" without a new list.
bool mayChangeUnannounced(const AdbDevice& device) {
    if (device.state == "offline" ||
        device.serial.find("_adb-tls-connect._tcp") != std::string::npos)
        return true;
    const auto colon = device.serial.rfind(':');
    return colon != std::string::npos && colon + 1 < device.serial.size() &&
           std::all_of(device.serial.begin() + static_cast<std::ptrdiff_t>(colon) + 1,
                       device.serial.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

DeviceTracker::Environment DeviceTracker::systemEnvironment() {
    return {
        [](std::string_view serial, const AdbCommand& command) { return runAdb(serial, command); },
        platform::adbServerPort()};
}

DeviceTracker::DeviceTracker(DeviceListCallback callback, Environment environment)
    : callback_(std::move(callback)), environment_(std::move(environment)) {
}

DeviceTracker::~DeviceTracker() {
    stop();
}

void DeviceTracker::start() {
    if (worker_.started() && !worker_.stopRequested())
        return;
    worker_.start("zelvo-devices", [this](const platform::StopToken& stop) { run(stop); });
}

void DeviceTracker::stop() {
    worker_.stop();
}

void DeviceTracker::run(const platform::StopToken& stop) {
    bool first = true;
    while (!stop.stopRequested()) {
        (void)environment_.runAdb("", {"start-server"});
        if (first) {
            cleanStaleForwards(environment_.runAdb);
            first = false;
        }
        if (stop.stopRequested())
            return;
        trackOnce(stop);
        if (stop.stopRequested())
            return;
        callback_({});  // the phones are gone as far as anyone can tell
        if (!stop.sleepFor(std::chrono::seconds(1)))
            return;
    }
}

void DeviceTracker::trackOnce(const platform::StopToken& stop) {
    const platform::UniqueFd fd = platform::connectLoopback(environment_.serverPort);
    if (!fd)
        return;
    const auto watch = stop.watchSocket(fd.get());
    if (!adb::sendRequest(fd.get(), "host:track-devices-l") || !adb::readOkay(fd.get()))
        return;
    DeviceList last;
    while (!stop.stopRequested()) {
        const bool unannounced = std::any_of(last.begin(), last.end(), mayChangeUnannounced);
        if (unannounced && !platform::waitReadable(fd.get(), std::chrono::seconds(1))) {
            auto asked = askOnce(stop);
            if (asked && *asked != last && !stop.stopRequested()) {
                last = *asked;
                callback_(std::move(*asked));
            }
            continue;
        }
        auto payload = adb::readFramed(fd.get());
        if (!payload)
            return;
        last = parseDeviceList(*payload);
        if (stop.stopRequested())
            return;
        callback_(last);
    }
}

std::optional<DeviceList> DeviceTracker::askOnce(const platform::StopToken& stop) {
    const platform::UniqueFd fd = platform::connectLoopback(environment_.serverPort);
    if (!fd)
        return std::nullopt;
    const auto watch = stop.watchSocket(fd.get());
    platform::setReceiveTimeout(fd.get(), 2000);  // a server that hangs
    if (!adb::sendRequest(fd.get(), "host:devices-l") || !adb::readOkay(fd.get()))
        return std::nullopt;
    auto payload = adb::readFramed(fd.get());
    if (!payload)
        return std::nullopt;
    return parseDeviceList(*payload);
}

}  // namespace zelvo
