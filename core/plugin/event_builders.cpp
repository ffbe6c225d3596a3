#include "core/plugin/event_builders.h"

namespace zelvo {

using contract::Event;

namespace {

std::optional<Event> recordingEvent(const std::string& serial, const std::string& report) {
    const auto colon = report.find(':');
    const bool split = colon != std::string::npos;
    const auto state = contract::recordingStateOf(split ? report.substr(0, colon) : report);
    if (!state)
        return std::nullopt;
    return contract::RecordingEvent{serial, *state,
                                    split ? report.substr(colon + 1) : std::string()};
}

}  // namespace

contract::DeviceListEvent deviceListEvent(const DeviceList& devices) {
    contract::DeviceListEvent event;
    event.devices.reserve(devices.size());
    for (const AdbDevice& device : devices)
        event.devices.push_back({device.serial, device.state, device.model});
    return event;
}

std::optional<Event> sessionReportEvent(const std::string& serial, const std::string& kind,
                                        const std::string& detail, double value) {
    using contract::Readout;
    if (kind == "fps" || kind == "lat") {
        return contract::ReadoutEvent{kind == "fps" ? Readout::frameRate : Readout::latencyMs,
                                      serial, value};
    }
    if (kind == "clip_pc" || kind == "clip_tel") {
        return contract::ClipboardEvent{
            serial,
            kind == "clip_pc" ? contract::ClipboardOrigin::pc : contract::ClipboardOrigin::phone,
            detail};
    }
    if (kind == "rec")
        return recordingEvent(serial, detail);
    if (kind == "captura")
        return contract::ScreenshotEvent{serial, detail};
    if (kind == "toques")
        return contract::TouchesEvent{serial, detail == "1"};
    if (kind == "soltar")
        return contract::DropEvent{serial, contract::splitPaths(detail)};
    if (contract::isSettingsRequestWord(kind))
        return contract::SettingsRequestEvent{serial};
    if (const auto state = contract::sessionStateOf(kind))
        return contract::SessionEvent{serial, *state, detail};
    return std::nullopt;
}

}  // namespace zelvo
