#include "core/plugin/session_events.h"

namespace zelvo {
namespace {

using engine::EncodableMap;

const char* stateName(SessionState state) {
    switch (state) {
        case SessionState::Connecting:
            return "conectando";
        case SessionState::Connected:
            return "conectado";
        case SessionState::Reconnecting:
            return "reconectando";
        case SessionState::Failed:
            return "error";
        case SessionState::Closed:
            return "cerrado";
    }
    return "";
}

const char* stageName(RecordingStage stage) {
    switch (stage) {
        case RecordingStage::Preparing:
            return "preparando";
        case RecordingStage::Recording:
            return "grabando";
        case RecordingStage::RecordingWithoutAudio:
            return "grabando_sin_audio";
        case RecordingStage::Finished:
            return "fin";
        case RecordingStage::Saved:
            return "archivo";
        case RecordingStage::Failed:
            return "error";
    }
    return "";
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

struct EventOf {
    const std::string& serial;

    EncodableMap operator()(const SessionStateReport& r) const {
        return {{"tipo", "sesion"},
                {"serial", serial},
                {"estado", stateName(r.state)},
                {"detalle", r.detail}};
    }
    EncodableMap operator()(const SettingsRequest&) const {
        return {{"tipo", "sesion"}, {"serial", serial}, {"estado", "ajustes"}, {"detalle", ""}};
    }
    EncodableMap operator()(const FrameRateReport& r) const {
        return {{"tipo", "fps"}, {"serial", serial}, {"valor", r.framesPerSecond}};
    }
    EncodableMap operator()(const LatencyReport& r) const {
        return {{"tipo", "lat"}, {"serial", serial}, {"valor", r.milliseconds}};
    }
    EncodableMap operator()(const ClipboardReport& r) const {
        return {{"tipo", "portapapeles"},
                {"serial", serial},
                {"origen", r.origin == ClipboardOrigin::Pc ? "pc" : "telefono"},
                {"texto", r.text}};
    }
    EncodableMap operator()(const RecordingReport& r) const {
        return {{"tipo", "grabacion"},
                {"serial", serial},
                {"estado", stageName(r.stage)},
                {"detalle", r.detail}};
    }
    EncodableMap operator()(const ScreenshotReport& r) const {
        return {{"tipo", "captura"}, {"serial", serial}, {"detalle", r.path}};
    }
    EncodableMap operator()(const TouchesReport& r) const {
        return {{"tipo", "toques"}, {"serial", serial}, {"detalle", r.shown ? "1" : "0"}};
    }
    EncodableMap operator()(const DroppedFilesReport& r) const {
        return {{"tipo", "soltar"}, {"serial", serial}, {"detalle", joinLines(r.paths)}};
    }
};

}  // namespace

EncodableMap sessionEvent(const std::string& serial, const SessionReport& report) {
    return std::visit(EventOf{serial}, report);
}

bool endsSession(const SessionReport& report) {
    const auto* state = std::get_if<SessionStateReport>(&report);
    return state != nullptr && state->state == SessionState::Closed;
}

}  // namespace zelvo
