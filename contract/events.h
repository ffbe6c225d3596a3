#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/encodable_value.h"
#include "engine/result.h"

namespace zelvo::contract {

// The events on kEventChannel (see contract/wire_names.h for each kind with
// an example). toValue() writes the map the core sends; fromValue() reads it
// as the UI does: a missing or mistyped key gives its default, and only a map
// of another kind or with an unknown state word fails.

enum class EventFailure {
    notAMap,       // the event is not a map
    unknownKind,   // "tipo" is missing or names another kind
    unknownState,  // a "sesion" or "grabacion" state that is none of the words below
};

// One phone as adb lists it.
struct Device {
    std::string serial;
    std::string state;  // adb's word: "device", "unauthorized", "offline", ...
    std::string model;  // may be empty
    friend bool operator==(const Device&, const Device&) = default;
};

// "dispositivos": adb's whole list, in its order.
struct DeviceListEvent {
    std::vector<Device> devices;

    engine::EncodableValue toValue() const;
    static Result<DeviceListEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const DeviceListEvent&, const DeviceListEvent&) = default;
};

// "sesion": the mirror's state. Wire words: "conectando", "reconectando",
// "conectado", "error", "cerrado", "sin_servidor".
// serverUnusable: the phone-side server file is missing or is not a server
// file, or the phone refused to run it; the session waits, without trying
// again, until another server file is installed ("instalarServidor").
enum class SessionState { connecting, reconnecting, connected, failed, closed, serverUnusable };

struct SessionEvent {
    std::string serial;
    SessionState state = SessionState::closed;
    // reconnecting: the last failure; connected: the phone's device name;
    // failed: the reason; serverUnusable: why, one line, then (when the phone
    // refused it) the server's first error line; otherwise "".
    std::string detail;

    engine::EncodableValue toValue() const;
    static Result<SessionEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

// The phone window's settings button: the UI shows its settings section. On
// the wire a "sesion" event in the state "ajustes" with an empty detail.
struct SettingsRequestEvent {
    std::string serial;

    engine::EncodableValue toValue() const;
    static Result<SettingsRequestEvent, EventFailure> fromValue(
        const engine::EncodableValue& value);
    friend bool operator==(const SettingsRequestEvent&, const SettingsRequestEvent&) = default;
};

// "fps" and "lat": a readout of a running mirror, about once a second.
enum class Readout { frameRate, latencyMs };

struct ReadoutEvent {
    Readout readout = Readout::frameRate;
    std::string serial;
    double value = 0;

    engine::EncodableValue toValue() const;
    static Result<ReadoutEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const ReadoutEvent&, const ReadoutEvent&) = default;
};

// "portapapeles": a text copied across. Wire words of "origen": "pc" (PC to
// phone), "telefono" (phone to PC).
enum class ClipboardOrigin { pc, phone };

struct ClipboardEvent {
    std::string serial;
    ClipboardOrigin origin = ClipboardOrigin::phone;
    std::string text;

    engine::EncodableValue toValue() const;
    static Result<ClipboardEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const ClipboardEvent&, const ClipboardEvent&) = default;
};

// "grabacion": recording progress. Wire words: "preparando", "grabando",
// "grabando_sin_audio", "fin", "archivo", "error".
enum class RecordingState { preparing, recording, recordingWithoutAudio, finished, saved, failed };

struct RecordingEvent {
    std::string serial;
    RecordingState state = RecordingState::finished;
    std::string detail;  // saved: the file's full path; failed: the message; otherwise ""

    engine::EncodableValue toValue() const;
    static Result<RecordingEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const RecordingEvent&, const RecordingEvent&) = default;
};

// "captura": a screenshot was saved.
struct ScreenshotEvent {
    std::string serial;
    std::string path;

    engine::EncodableValue toValue() const;
    static Result<ScreenshotEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const ScreenshotEvent&, const ScreenshotEvent&) = default;
};

// "toques": show-touches was toggled on the phone window ("1" shown, "0" not).
struct TouchesEvent {
    std::string serial;
    bool shown = false;

    engine::EncodableValue toValue() const;
    static Result<TouchesEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const TouchesEvent&, const TouchesEvent&) = default;
};

// "soltar": files and folders dropped on the phone window, for the UI to send.
// On the wire their full paths joined with "\n".
struct DropEvent {
    std::string serial;
    std::vector<std::string> paths;

    engine::EncodableValue toValue() const;
    static Result<DropEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const DropEvent&, const DropEvent&) = default;
};

// The paths of a drop as the wire joins them, and back ("" is no path).
std::string joinPaths(const std::vector<std::string>& paths);
std::vector<std::string> splitPaths(const std::string& joined);

// The phone-side server file in use: the answer of "servidor" and
// "instalarServidor", and the event "servidor" when another one was installed.
struct PhoneServerStatus {
    std::string path;     // the file in use, or where a chosen one goes when none is
    bool usable = false;  // it is a zip archive holding classes.dex
    std::string detail;   // when not usable: why, e.g. "Falta el servidor del teléfono."

    engine::EncodableValue toValue() const;
    static PhoneServerStatus fromValue(const engine::EncodableValue& value);
    friend bool operator==(const PhoneServerStatus&, const PhoneServerStatus&) = default;
};

struct PhoneServerEvent {
    PhoneServerStatus status;

    engine::EncodableValue toValue() const;
    static Result<PhoneServerEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const PhoneServerEvent&, const PhoneServerEvent&) = default;
};

// "app" with "estado" "mostrar": bring the main window to the front.
struct ShowAppEvent {
    engine::EncodableValue toValue() const;
    static Result<ShowAppEvent, EventFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const ShowAppEvent&, const ShowAppEvent&) = default;
};

using Event = std::variant<DeviceListEvent, SessionEvent, SettingsRequestEvent, ReadoutEvent,
                           ClipboardEvent, RecordingEvent, ScreenshotEvent, TouchesEvent, DropEvent,
                           ShowAppEvent, PhoneServerEvent>;

// Any event: the map of its kind, and back.
engine::EncodableValue toValue(const Event& event);
Result<Event, EventFailure> eventFromValue(const engine::EncodableValue& value);

}  // namespace zelvo::contract
