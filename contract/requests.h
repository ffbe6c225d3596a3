#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract/call_failure.h"
#include "engine/encodable_value.h"
#include "engine/result.h"

namespace zelvo::contract {

// The arguments and answers of the methods on kMethodChannel (see
// contract/wire_names.h for each method with an example). toValue() writes
// the map the UI sends; fromValue() reads it as the core does: a key that is
// missing or holds another type gives the default below, and only a missing
// required key fails.

// Record start/stop, screenshot, home, back, full screen: Ctrl+R, Ctrl+S,
// Ctrl+H, Ctrl+B, F11. A code is a virtual-key code in bits 0-7, 0x100 for
// Ctrl and 0x200 for Shift.
inline constexpr std::array<int32_t, 5> kDefaultShortcuts = {0x152, 0x153, 0x148, 0x142, 0x7A};

// The options a running mirror can change ("opciones"); "abrir" carries them too.
struct LiveOptions {
    bool control = true;        // mouse and keyboard go to the phone
    bool screenOff = false;     // phone screen off while mirroring
    bool clipboardSync = true;  // clipboard sync
    bool showTouches = true;    // show touches
    bool audio = true;          // record the phone's audio
    bool alwaysOnTop = false;   // phone window always on top

    void writeTo(engine::EncodableMap& map) const;
    static LiveOptions readFrom(const engine::EncodableValue& map);
    friend bool operator==(const LiveOptions&, const LiveOptions&) = default;
};

// "abrir": the phone's mirror, with the options fixed at its start.
struct OpenMirrorRequest {
    std::string serial;                // required
    int32_t maxSize = 2400;            // longer side of the video, in pixels (0: the phone's)
    int32_t fps = 60;                  // frame rate asked of the phone
    int32_t bitrate = 8000000;         // bits per second
    bool h265 = false;                 // ask for H.265 video
    bool stayAwake = false;            // keep the phone awake
    LiveOptions live;                  //
    std::optional<std::string> title;  // the window's title; the core's model name when absent

    engine::EncodableValue toValue() const;
    static Result<OpenMirrorRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const OpenMirrorRequest&, const OpenMirrorRequest&) = default;
};

// "cerrar" and "capturar": a method about one phone and nothing else.
struct PhoneRequest {
    std::string serial;  // required

    engine::EncodableValue toValue() const;
    static Result<PhoneRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const PhoneRequest&, const PhoneRequest&) = default;
};

// "aviso": a notice shown in the phone window (nothing without a text).
struct NoticeRequest {
    std::string serial;  // required
    std::optional<std::string> text;

    engine::EncodableValue toValue() const;
    static Result<NoticeRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const NoticeRequest&, const NoticeRequest&) = default;
};

// "grabar": start (true) or stop the recording.
struct RecordRequest {
    std::string serial;  // required
    bool start = true;

    engine::EncodableValue toValue() const;
    static Result<RecordRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const RecordRequest&, const RecordRequest&) = default;
};

// "opciones": new live options for a running mirror.
struct LiveOptionsRequest {
    std::string serial;  // required
    LiveOptions live;

    engine::EncodableValue toValue() const;
    static Result<LiveOptionsRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const LiveOptionsRequest&, const LiveOptionsRequest&) = default;
};

// "bandeja": the tray icon, and with `registerAtLogin` the autostart entry too.
struct TrayRequest {
    bool shown = false;
    bool registerAtLogin = false;

    engine::EncodableValue toValue() const;
    static TrayRequest fromValue(const engine::EncodableValue& value);
    friend bool operator==(const TrayRequest&, const TrayRequest&) = default;
};

// "ajustes": the settings every phone window shares. Its answer is the
// recordings folder in effect (a text).
struct CommonSettingsRequest {
    std::string recordingsFolder;  // "": the default folder
    bool mkv = false;              // recordings go to MKV instead of MP4
    // They overwrite the stored codes from the first on; absent or not a
    // list: the stored ones stay. Elements that are no 32-bit integers are skipped.
    std::vector<int32_t> shortcuts;

    engine::EncodableValue toValue() const;
    static CommonSettingsRequest fromValue(const engine::EncodableValue& value);
    friend bool operator==(const CommonSettingsRequest&, const CommonSettingsRequest&) = default;
};

// "infoVideo": one media file to read.
struct VideoInfoRequest {
    std::string path;  // required

    engine::EncodableValue toValue() const;
    static Result<VideoInfoRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const VideoInfoRequest&, const VideoInfoRequest&) = default;
};

// "instalarServidor": the phone-side server file the user chose.
struct InstallServerRequest {
    std::string path;  // required

    engine::EncodableValue toValue() const;
    static Result<InstallServerRequest, CallFailure> fromValue(const engine::EncodableValue& value);
    friend bool operator==(const InstallServerRequest&, const InstallServerRequest&) = default;
};

// The answer of "infoVideo": what the recordings list shows of one file.
struct VideoInfoAnswer {
    int64_t durationMs = 0;  // 0 when unknown
    int32_t width = 0;       // of the video stream; 0 when none
    int32_t height = 0;
    int32_t thumbnailWidth = 0;  // 0 when there is no thumbnail
    int32_t thumbnailHeight = 0;
    // Blue, green, red, alpha per pixel, rows top to bottom; empty when none.
    std::vector<uint8_t> thumbnail;

    engine::EncodableValue toValue() const;
    static VideoInfoAnswer fromValue(const engine::EncodableValue& value);
    friend bool operator==(const VideoInfoAnswer&, const VideoInfoAnswer&) = default;
};

// The answer of "carpetas": absolute paths, "" for a folder the desktop does
// not name or that cannot be made.
struct UserFolders {
    std::string videos;     // <Videos>/Zelvo Mirror
    std::string pictures;   // <Pictures>/Zelvo Mirror
    std::string downloads;  // <Downloads>

    engine::EncodableValue toValue() const;
    static UserFolders fromValue(const engine::EncodableValue& value);
    friend bool operator==(const UserFolders&, const UserFolders&) = default;
};

// The answer of "ajustes" and "elegirCarpeta"; nullopt when it is not a text.
std::optional<std::string> textAnswer(const engine::EncodableValue& value);
// The answer of "elegirApk": its texts in order; nullopt when it is not a list.
std::optional<std::vector<std::string>> pathListAnswer(const engine::EncodableValue& value);
engine::EncodableValue pathListValue(const std::vector<std::string>& paths);

}  // namespace zelvo::contract
