#include "core/plugin/session_events.h"

namespace zelvo {
namespace {

struct EventOf {
    const std::string& serial;

    contract::Event operator()(const SessionStateReport& r) const {
        return contract::SessionEvent{serial, r.state, r.detail};
    }
    contract::Event operator()(const SettingsRequest&) const {
        return contract::SettingsRequestEvent{serial};
    }
    contract::Event operator()(const FrameRateReport& r) const {
        return contract::ReadoutEvent{contract::Readout::frameRate, serial, r.framesPerSecond};
    }
    contract::Event operator()(const LatencyReport& r) const {
        return contract::ReadoutEvent{contract::Readout::latencyMs, serial, r.milliseconds};
    }
    contract::Event operator()(const ClipboardReport& r) const {
        return contract::ClipboardEvent{serial, r.origin, r.text};
    }
    contract::Event operator()(const RecordingReport& r) const {
        return contract::RecordingEvent{serial, r.stage, r.detail};
    }
    contract::Event operator()(const ScreenshotReport& r) const {
        return contract::ScreenshotEvent{serial, r.path};
    }
    contract::Event operator()(const TouchesReport& r) const {
        return contract::TouchesEvent{serial, r.shown};
    }
    contract::Event operator()(const DroppedFilesReport& r) const {
        return contract::DropEvent{serial, r.paths};
    }
};

}  // namespace

contract::Event sessionEvent(const std::string& serial, const SessionReport& report) {
    return std::visit(EventOf{serial}, report);
}

bool endsSession(const SessionReport& report) {
    const auto* state = std::get_if<SessionStateReport>(&report);
    return state != nullptr && state->state == SessionState::closed;
}

}  // namespace zelvo
