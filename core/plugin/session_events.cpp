#include "core/plugin/session_events.h"

namespace zelvo {
namespace {

contract::SessionState contractState(SessionState state) {
    switch (state) {
        case SessionState::Connecting:
            return contract::SessionState::connecting;
        case SessionState::Connected:
            return contract::SessionState::connected;
        case SessionState::Reconnecting:
            return contract::SessionState::reconnecting;
        case SessionState::Failed:
            return contract::SessionState::failed;
        case SessionState::Closed:
            break;
    }
    return contract::SessionState::closed;
}

contract::RecordingState contractStage(RecordingStage stage) {
    switch (stage) {
        case RecordingStage::Preparing:
            return contract::RecordingState::preparing;
        case RecordingStage::Recording:
            return contract::RecordingState::recording;
        case RecordingStage::RecordingWithoutAudio:
            return contract::RecordingState::recordingWithoutAudio;
        case RecordingStage::Finished:
            return contract::RecordingState::finished;
        case RecordingStage::Saved:
            return contract::RecordingState::saved;
        case RecordingStage::Failed:
            break;
    }
    return contract::RecordingState::failed;
}

struct EventOf {
    const std::string& serial;

    contract::Event operator()(const SessionStateReport& r) const {
        return contract::SessionEvent{serial, contractState(r.state), r.detail};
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
        const auto origin = r.origin == ClipboardOrigin::Pc ? contract::ClipboardOrigin::pc
                                                            : contract::ClipboardOrigin::phone;
        return contract::ClipboardEvent{serial, origin, r.text};
    }
    contract::Event operator()(const RecordingReport& r) const {
        return contract::RecordingEvent{serial, contractStage(r.stage), r.detail};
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
    return state != nullptr && state->state == SessionState::Closed;
}

}  // namespace zelvo
