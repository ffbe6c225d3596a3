#include "core/plugin/session_events.h"

namespace zelvo {
namespace {

struct EventOf {
    const std::string& serial;

    std::optional<contract::Event> operator()(const ServerFileChoice&) const {
        return std::nullopt;
    }

    std::optional<contract::Event> operator()(const SessionStateReport& r) const {
        return contract::SessionEvent{serial, r.state, r.detail};
    }
    std::optional<contract::Event> operator()(const SettingsRequest&) const {
        return contract::SettingsRequestEvent{serial};
    }
    std::optional<contract::Event> operator()(const FrameRateReport& r) const {
        return contract::ReadoutEvent{contract::Readout::frameRate, serial, r.framesPerSecond};
    }
    std::optional<contract::Event> operator()(const LatencyReport& r) const {
        return contract::ReadoutEvent{contract::Readout::latencyMs, serial, r.milliseconds};
    }
    std::optional<contract::Event> operator()(const ClipboardReport& r) const {
        return contract::ClipboardEvent{serial, r.origin, r.text};
    }
    std::optional<contract::Event> operator()(const RecordingReport& r) const {
        return contract::RecordingEvent{serial, r.stage, r.detail};
    }
    std::optional<contract::Event> operator()(const ScreenshotReport& r) const {
        return contract::ScreenshotEvent{serial, r.path};
    }
    std::optional<contract::Event> operator()(const TouchesReport& r) const {
        return contract::TouchesEvent{serial, r.shown};
    }
    std::optional<contract::Event> operator()(const DroppedFilesReport& r) const {
        return contract::DropEvent{serial, r.paths};
    }
};

}  // namespace

std::optional<contract::Event> sessionEvent(const std::string& serial,
                                            const SessionReport& report) {
    return std::visit(EventOf{serial}, report);
}

bool endsSession(const SessionReport& report) {
    const auto* state = std::get_if<SessionStateReport>(&report);
    return state != nullptr && state->state == SessionState::closed;
}

}  // namespace zelvo
