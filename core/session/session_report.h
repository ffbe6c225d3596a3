#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "contract/events.h"

namespace zelvo {

// What a session tells its owner (the plug-in), one typed value per report.

// A mirror's state, as the channel names it: connecting (the first attempt
// starts), connected (the first frame of an attempt is shown; detail: the
// phone's name), reconnecting (an attempt ended or the next one starts;
// detail: why the last one ended), failed (no video output could be made;
// detail: why), serverUnusable (no server file can be run; detail: why),
// closed (the session has ended for good).
using contract::SessionState;

struct SessionStateReport {
    SessionState state = SessionState::connecting;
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
using contract::ClipboardOrigin;
struct ClipboardReport {
    ClipboardOrigin origin = ClipboardOrigin::pc;
    std::string text;
    bool operator==(const ClipboardReport&) const = default;
};

// preparing (the recorder starts), recording, recordingWithoutAudio (the
// phone gave no sound), finished, saved (detail: the file's path), failed
// (detail: why).
using contract::RecordingState;

struct RecordingReport {
    RecordingState stage = RecordingState::preparing;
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

// The phone window's "Elegir archivo…": the file the user chose as the
// phone-side server, for the plug-in to check and install.
struct ServerFileChoice {
    std::string path;
    bool operator==(const ServerFileChoice&) const = default;
};

using SessionReport =
    std::variant<SessionStateReport, FrameRateReport, LatencyReport, ClipboardReport,
                 RecordingReport, ScreenshotReport, TouchesReport, DroppedFilesReport,
                 SettingsRequest, ServerFileChoice>;

// Called from whichever thread notices it, with the session's serial.
using SessionReportCallback = std::function<void(const std::string& serial, SessionReport report)>;

}  // namespace zelvo
