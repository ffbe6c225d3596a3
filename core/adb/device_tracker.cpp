#include "core/adb/device_tracker.h"

#include <algorithm>
#include <chrono>

#include "core/adb/adb_runner.h"
#include "core/adb/host_protocol.h"
#include "core/platform/socket.h"
#include "core/platform/thread_name.h"

namespace zelvo {

DeviceTracker::Environment DeviceTracker::systemEnvironment() {
    return {
        [](std::string_view serial, std::string_view command) { return runAdb(serial, command); },
        platform::adbServerPort()};
}

DeviceTracker::DeviceTracker(DeviceListCallback callback, Environment environment)
    : callback_(std::move(callback)), environment_(std::move(environment)) {
}

DeviceTracker::~DeviceTracker() {
    stop();
}

void DeviceTracker::start() {
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void DeviceTracker::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        platform::shutdownBoth(socket_);  // wakes a blocked receive
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DeviceTracker::run() {
    platform::setCurrentThreadName("zelvo-devices");
    bool first = true;
    while (!stop_) {
        environment_.runAdb("", "start-server");
        if (first) {
            cleanStaleForwards(environment_.runAdb);
            first = false;
        }
        if (stop_)
            return;
        trackOnce();
        if (stop_)
            return;
        callback_({});  // the phones are gone as far as anyone can tell
        if (!pause())
            return;
    }
}

void DeviceTracker::trackOnce() {
    platform::UniqueFd fd = platform::connectLoopback(environment_.serverPort);
    if (!fd)
        return;
    {
        // Published under the lock that stop() holds while shutting it down,
        // so stop() never touches a descriptor after it was closed.
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        socket_ = fd.get();
    }
    if (adb::sendRequest(fd.get(), "host:track-devices-l") && adb::readOkay(fd.get())) {
        DeviceList last;
        while (!stop_) {
            const bool offline = std::any_of(
                last.begin(), last.end(), [](const AdbDevice& d) { return d.state == "offline"; });
            if (offline && !platform::waitReadable(fd.get(), std::chrono::seconds(1))) {
                auto asked = askOnce();
                if (asked && *asked != last && !stop_) {
                    last = *asked;
                    callback_(std::move(*asked));
                }
                continue;
            }
            auto payload = adb::readFramed(fd.get());
            if (!payload)
                break;
            last = parseDeviceList(*payload);
            if (stop_)
                break;
            callback_(last);
        }
    }
    std::lock_guard lock(mutex_);
    socket_ = -1;
    fd.reset();
}

std::optional<DeviceList> DeviceTracker::askOnce() {
    const platform::UniqueFd fd = platform::connectLoopback(environment_.serverPort);
    if (!fd)
        return std::nullopt;
    platform::setReceiveTimeout(fd.get(), 2000);  // stop() cannot wake this one
    if (!adb::sendRequest(fd.get(), "host:devices-l") || !adb::readOkay(fd.get()))
        return std::nullopt;
    auto payload = adb::readFramed(fd.get());
    if (!payload)
        return std::nullopt;
    return parseDeviceList(*payload);
}

bool DeviceTracker::pause() {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_.load(); });
}

}  // namespace zelvo
