#include "contract/requests.h"

#include "contract/value_reading.h"
#include "contract/wire_names.h"

namespace zelvo::contract {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The serial every phone method needs.
Result<std::string, CallFailure> requiredSerial(const EncodableValue& value) {
    auto serial = readText(value, key::kSerial);
    if (!serial)
        return failure(CallFailure::missingSerial);
    return std::move(*serial);
}

}  // namespace

void LiveOptions::writeTo(EncodableMap& map) const {
    map[key::kControl] = control;
    map[key::kScreenOff] = screenOff;
    map[key::kClipboardSync] = clipboardSync;
    map[key::kShowTouches] = showTouches;
    map[key::kAudio] = audio;
    map[key::kAlwaysOnTop] = alwaysOnTop;
}

LiveOptions LiveOptions::readFrom(const EncodableValue& map) {
    const LiveOptions defaults;
    return {
        .control = readFlag(map, key::kControl, defaults.control),
        .screenOff = readFlag(map, key::kScreenOff, defaults.screenOff),
        .clipboardSync = readFlag(map, key::kClipboardSync, defaults.clipboardSync),
        .showTouches = readFlag(map, key::kShowTouches, defaults.showTouches),
        .audio = readFlag(map, key::kAudio, defaults.audio),
        .alwaysOnTop = readFlag(map, key::kAlwaysOnTop, defaults.alwaysOnTop),
    };
}

EncodableValue OpenMirrorRequest::toValue() const {
    EncodableMap map{{key::kSerial, serial}, {key::kMaxSize, maxSize},
                     {key::kFps, fps},       {key::kBitrate, bitrate},
                     {key::kH265, h265},     {key::kStayAwake, stayAwake}};
    live.writeTo(map);
    if (title)
        map[key::kTitle] = *title;
    return map;
}

Result<OpenMirrorRequest, CallFailure> OpenMirrorRequest::fromValue(const EncodableValue& value) {
    auto serial = requiredSerial(value);
    if (!serial)
        return failure(serial.error());
    const OpenMirrorRequest defaults;
    return OpenMirrorRequest{
        .serial = std::move(*serial),
        .maxSize = readInt32(value, key::kMaxSize, defaults.maxSize),
        .fps = readInt32(value, key::kFps, defaults.fps),
        .bitrate = readInt32(value, key::kBitrate, defaults.bitrate),
        .h265 = readFlag(value, key::kH265, defaults.h265),
        .stayAwake = readFlag(value, key::kStayAwake, defaults.stayAwake),
        .live = LiveOptions::readFrom(value),
        .title = readText(value, key::kTitle),
    };
}

EncodableValue PhoneRequest::toValue() const {
    return EncodableMap{{key::kSerial, serial}};
}

Result<PhoneRequest, CallFailure> PhoneRequest::fromValue(const EncodableValue& value) {
    auto serial = requiredSerial(value);
    if (!serial)
        return failure(serial.error());
    return PhoneRequest{std::move(*serial)};
}

EncodableValue NoticeRequest::toValue() const {
    EncodableMap map{{key::kSerial, serial}};
    if (text)
        map[key::kText] = *text;
    return map;
}

Result<NoticeRequest, CallFailure> NoticeRequest::fromValue(const EncodableValue& value) {
    auto serial = requiredSerial(value);
    if (!serial)
        return failure(serial.error());
    return NoticeRequest{std::move(*serial), readText(value, key::kText)};
}

EncodableValue RecordRequest::toValue() const {
    return EncodableMap{{key::kSerial, serial}, {key::kActive, start}};
}

Result<RecordRequest, CallFailure> RecordRequest::fromValue(const EncodableValue& value) {
    auto serial = requiredSerial(value);
    if (!serial)
        return failure(serial.error());
    return RecordRequest{std::move(*serial), readFlag(value, key::kActive, RecordRequest().start)};
}

EncodableValue LiveOptionsRequest::toValue() const {
    EncodableMap map{{key::kSerial, serial}};
    live.writeTo(map);
    return map;
}

Result<LiveOptionsRequest, CallFailure> LiveOptionsRequest::fromValue(const EncodableValue& value) {
    auto serial = requiredSerial(value);
    if (!serial)
        return failure(serial.error());
    return LiveOptionsRequest{std::move(*serial), LiveOptions::readFrom(value)};
}

EncodableValue TrayRequest::toValue() const {
    return EncodableMap{{key::kActive, shown}, {key::kRegister, registerAtLogin}};
}

TrayRequest TrayRequest::fromValue(const EncodableValue& value) {
    const TrayRequest defaults;
    return {readFlag(value, key::kActive, defaults.shown),
            readFlag(value, key::kRegister, defaults.registerAtLogin)};
}

EncodableValue CommonSettingsRequest::toValue() const {
    EncodableList codes(shortcuts.begin(), shortcuts.end());
    return EncodableMap{
        {key::kFolder, recordingsFolder}, {key::kMkv, mkv}, {key::kShortcuts, std::move(codes)}};
}

CommonSettingsRequest CommonSettingsRequest::fromValue(const EncodableValue& value) {
    const EncodableValue* codes = value.find(key::kShortcuts);
    return {readTextOr(value, key::kFolder), readFlag(value, key::kMkv, false),
            codes != nullptr ? int32List(*codes).value_or(std::vector<int32_t>())
                             : std::vector<int32_t>()};
}

EncodableValue VideoInfoRequest::toValue() const {
    return EncodableMap{{key::kPath, path}};
}

Result<VideoInfoRequest, CallFailure> VideoInfoRequest::fromValue(const EncodableValue& value) {
    auto path = readText(value, key::kPath);
    if (!path)
        return failure(CallFailure::missingPath);
    return VideoInfoRequest{std::move(*path)};
}

EncodableValue InstallServerRequest::toValue() const {
    return EncodableMap{{key::kPath, path}};
}

Result<InstallServerRequest, CallFailure> InstallServerRequest::fromValue(
    const EncodableValue& value) {
    auto path = readText(value, key::kPath);
    if (!path)
        return failure(CallFailure::missingPath);
    return InstallServerRequest{std::move(*path)};
}

EncodableValue VideoInfoAnswer::toValue() const {
    return EncodableMap{{key::kDurationMs, durationMs},
                        {key::kWidth, width},
                        {key::kHeight, height},
                        {key::kThumbnailWidth, thumbnailWidth},
                        {key::kThumbnailHeight, thumbnailHeight},
                        {key::kThumbnail, thumbnail}};
}

VideoInfoAnswer VideoInfoAnswer::fromValue(const EncodableValue& value) {
    return {readInt64(value, key::kDurationMs, 0),      readInt32(value, key::kWidth, 0),
            readInt32(value, key::kHeight, 0),          readInt32(value, key::kThumbnailWidth, 0),
            readInt32(value, key::kThumbnailHeight, 0), readBytes(value, key::kThumbnail)};
}

EncodableValue UserFolders::toValue() const {
    return EncodableMap{
        {key::kVideos, videos}, {key::kPictures, pictures}, {key::kDownloads, downloads}};
}

UserFolders UserFolders::fromValue(const EncodableValue& value) {
    return {readTextOr(value, key::kVideos), readTextOr(value, key::kPictures),
            readTextOr(value, key::kDownloads)};
}

std::optional<std::string> textAnswer(const EncodableValue& value) {
    const auto* text = value.getIf<std::string>();
    if (text == nullptr)
        return std::nullopt;
    return *text;
}

std::optional<std::vector<std::string>> pathListAnswer(const EncodableValue& value) {
    return textList(value);
}

EncodableValue pathListValue(const std::vector<std::string>& paths) {
    return EncodableList(paths.begin(), paths.end());
}

}  // namespace zelvo::contract
