#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zelvo {

// What a session tells its owner (the plug-in), one typed value per report.

enum class SessionState {
    Connecting,    // the first attempt starts
    Connected,     // the first frame of an attempt is shown; detail: the phone's name
    Reconnecting,  // an attempt ended or the next one starts; detail: why the last one ended
    Failed,        // no video output could be made; detail: why
    Closed,        // the session has ended for good
};

struct SessionStateReport {
    SessionState state = SessionState::Connecting;
    std::string detail;
    bool operator==(const SessionStateReport&) const = default;
};

// Frames shown per second, once a second while connected.
struct FrameRateReport {
    double framesPerSecond = 0;
    bool operator==(const FrameRateReport&) const = default;
};

// The measured delay of the picture, with the frame rate when above 0.
struct LatencyReport {
    double milliseconds = 0;
    bool operator==(const LatencyReport&) const = default;
};

// A clipboard text that went from one side to the other.
enum class ClipboardOrigin { Pc, Phone };
struct ClipboardReport {
    ClipboardOrigin origin = ClipboardOrigin::Pc;
    std::string text;
    bool operator==(const ClipboardReport&) const = default;
};

enum class RecordingStage {
    Preparing,              // the recorder starts
    Recording,              // it records
    RecordingWithoutAudio,  // it records, but the phone gave no audio
    Finished,               // the recording has ended
    Saved,                  // detail: the saved file's path
    Failed,                 // detail: why
};

struct RecordingReport {
    RecordingStage stage = RecordingStage::Preparing;
    std::string detail;
    bool operator==(const RecordingReport&) const = default;
};

// A screenshot was saved as a PNG file.
struct ScreenshotReport {
    std::string path;
    bool operator==(const ScreenshotReport&) const = default;
};

// The phone's show-touches setting was flipped.
struct TouchesReport {
    bool shown = false;
    bool operator==(const TouchesReport&) const = default;
};

// Files and folders dropped on the window (or picked with its send button),
// for the UI to send to the phone.
struct DroppedFilesReport {
    std::vector<std::string> paths;
    bool operator==(const DroppedFilesReport&) const = default;
};

// The window's settings button: the UI opens its settings.
struct SettingsRequest {
    bool operator==(const SettingsRequest&) const = default;
};

using SessionReport = std::variant<SessionStateReport, FrameRateReport, LatencyReport,
                                   ClipboardReport, RecordingReport, ScreenshotReport,
                                   TouchesReport, DroppedFilesReport, SettingsRequest>;

// Called from whichever thread notices it, with the session's serial.
using SessionReportCallback = std::function<void(const std::string& serial, SessionReport report)>;

}  // namespace zelvo
