#include "contract/events.h"

#include <iterator>
#include <utility>

#include "contract/value_reading.h"
#include "contract/wire_names.h"

namespace zelvo::contract {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

template <class E>
using Word = std::pair<E, const char*>;

constexpr Word<SessionState> kSessionWords[] = {
    {SessionState::connecting, "conectando"}, {SessionState::reconnecting, "reconectando"},
    {SessionState::connected, "conectado"},   {SessionState::failed, "error"},
    {SessionState::closed, "cerrado"},        {SessionState::serverUnusable, "sin_servidor"},
};
constexpr char kSettingsRequestWord[] = "ajustes";

constexpr Word<RecordingState> kRecordingWords[] = {
    {RecordingState::preparing, "preparando"},
    {RecordingState::recording, "grabando"},
    {RecordingState::recordingWithoutAudio, "grabando_sin_audio"},
    {RecordingState::finished, "fin"},
    {RecordingState::saved, "archivo"},
    {RecordingState::failed, "error"},
};

constexpr Word<ClipboardOrigin> kOriginWords[] = {
    {ClipboardOrigin::pc, "pc"},
    {ClipboardOrigin::phone, "telefono"},
};

constexpr Word<Readout> kReadoutKinds[] = {
    {Readout::frameRate, event::kFrameRate},
    {Readout::latencyMs, event::kLatency},
};

constexpr char kShowWord[] = "mostrar";

template <class E, std::size_t N>
const char* wordOf(const Word<E> (&words)[N], E value) {
    for (const auto& [known, word] : words) {
        if (known == value)
            return word;
    }
    return "";  // unreachable: every enumerator has its row
}

template <class E, std::size_t N>
std::optional<E> valueOf(const Word<E> (&words)[N], std::string_view word) {
    for (const auto& [value, known] : words) {
        if (word == known)
            return value;
    }
    return std::nullopt;
}

// {"tipo": kind, "serial": serial} plus the given keys.
EncodableMap phoneEvent(const char* kind, const std::string& serial) {
    return {{key::kKind, kind}, {key::kSerial, serial}};
}

bool isKind(const EncodableValue& value, std::string_view kind) {
    return readText(value, key::kKind) == kind;
}

// The kind check every fromValue starts with.
std::optional<EventFailure> wrongKind(const EncodableValue& value, std::string_view kind) {
    if (value.getIf<EncodableMap>() == nullptr)
        return EventFailure::notAMap;
    if (!isKind(value, kind))
        return EventFailure::unknownKind;
    return std::nullopt;
}

std::string serialOf(const EncodableValue& value) {
    return readTextOr(value, key::kSerial);
}

std::string detailOf(const EncodableValue& value) {
    return readTextOr(value, key::kDetail);
}

std::optional<SessionState> sessionStateOf(std::string_view word) {
    return valueOf(kSessionWords, word);
}

std::optional<RecordingState> recordingStateOf(std::string_view word) {
    return valueOf(kRecordingWords, word);
}

// The settings request travels as a "sesion" event in this state.
bool isSettingsRequestWord(std::string_view word) {
    return word == kSettingsRequestWord;
}

}  // namespace

std::string joinPaths(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& path : paths) {
        if (&path != &paths.front())
            joined += '\n';
        joined += path;
    }
    return joined;
}

std::vector<std::string> splitPaths(const std::string& joined) {
    std::vector<std::string> paths;
    if (joined.empty())
        return paths;
    std::size_t start = 0;
    for (std::size_t end; (end = joined.find('\n', start)) != std::string::npos; start = end + 1)
        paths.push_back(joined.substr(start, end - start));
    paths.push_back(joined.substr(start));
    return paths;
}

EncodableValue DeviceListEvent::toValue() const {
    EncodableList list;
    list.reserve(devices.size());
    for (const Device& device : devices) {
        list.emplace_back(EncodableMap{{key::kSerial, device.serial},
                                       {key::kState, device.state},
                                       {key::kModel, device.model}});
    }
    return EncodableMap{{key::kKind, event::kDevices}, {key::kList, std::move(list)}};
}

Result<DeviceListEvent, EventFailure> DeviceListEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kDevices))
        return failure(*failed);
    DeviceListEvent list;
    const EncodableValue* entries = value.find(key::kList);
    const auto* elements = entries != nullptr ? entries->getIf<EncodableList>() : nullptr;
    if (elements == nullptr)
        return list;
    for (const EncodableValue& entry : *elements) {
        list.devices.push_back({readTextOr(entry, key::kSerial), readTextOr(entry, key::kState),
                                readTextOr(entry, key::kModel)});
    }
    return list;
}

EncodableValue SessionEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kSession, serial);
    map[key::kState] = wordOf(kSessionWords, state);
    map[key::kDetail] = detail;
    return map;
}

Result<SessionEvent, EventFailure> SessionEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kSession))
        return failure(*failed);
    const auto state = sessionStateOf(readTextOr(value, key::kState));
    if (!state)
        return failure(EventFailure::unknownState);
    return SessionEvent{serialOf(value), *state, detailOf(value)};
}

EncodableValue SettingsRequestEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kSession, serial);
    map[key::kState] = kSettingsRequestWord;
    map[key::kDetail] = "";
    return map;
}

Result<SettingsRequestEvent, EventFailure> SettingsRequestEvent::fromValue(
    const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kSession))
        return failure(*failed);
    if (!isSettingsRequestWord(readTextOr(value, key::kState)))
        return failure(EventFailure::unknownState);
    return SettingsRequestEvent{serialOf(value)};
}

EncodableValue ReadoutEvent::toValue() const {
    EncodableMap map = phoneEvent(wordOf(kReadoutKinds, readout), serial);
    map[key::kValue] = value;
    return map;
}

Result<ReadoutEvent, EventFailure> ReadoutEvent::fromValue(const EncodableValue& value) {
    if (value.getIf<EncodableMap>() == nullptr)
        return failure(EventFailure::notAMap);
    const auto readout = valueOf(kReadoutKinds, readTextOr(value, key::kKind));
    if (!readout)
        return failure(EventFailure::unknownKind);
    return ReadoutEvent{*readout, serialOf(value), readDouble(value, key::kValue, 0)};
}

EncodableValue ClipboardEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kClipboard, serial);
    map[key::kOrigin] = wordOf(kOriginWords, origin);
    map[key::kText] = text;
    return map;
}

Result<ClipboardEvent, EventFailure> ClipboardEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kClipboard))
        return failure(*failed);
    // Anything but "pc" came from the phone, as the UI always read it.
    const auto origin = valueOf(kOriginWords, readTextOr(value, key::kOrigin));
    return ClipboardEvent{serialOf(value), origin.value_or(ClipboardOrigin::phone),
                          readTextOr(value, key::kText)};
}

EncodableValue RecordingEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kRecording, serial);
    map[key::kState] = wordOf(kRecordingWords, state);
    map[key::kDetail] = detail;
    return map;
}

Result<RecordingEvent, EventFailure> RecordingEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kRecording))
        return failure(*failed);
    const auto state = recordingStateOf(readTextOr(value, key::kState));
    if (!state)
        return failure(EventFailure::unknownState);
    return RecordingEvent{serialOf(value), *state, detailOf(value)};
}

EncodableValue ScreenshotEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kScreenshot, serial);
    map[key::kDetail] = path;
    return map;
}

Result<ScreenshotEvent, EventFailure> ScreenshotEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kScreenshot))
        return failure(*failed);
    return ScreenshotEvent{serialOf(value), detailOf(value)};
}

EncodableValue TouchesEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kTouches, serial);
    map[key::kDetail] = shown ? "1" : "0";
    return map;
}

Result<TouchesEvent, EventFailure> TouchesEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kTouches))
        return failure(*failed);
    return TouchesEvent{serialOf(value), detailOf(value) == "1"};
}

EncodableValue DropEvent::toValue() const {
    EncodableMap map = phoneEvent(event::kDrop, serial);
    map[key::kDetail] = joinPaths(paths);
    return map;
}

Result<DropEvent, EventFailure> DropEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kDrop))
        return failure(*failed);
    return DropEvent{serialOf(value), splitPaths(detailOf(value))};
}

EncodableValue ShowAppEvent::toValue() const {
    return EncodableMap{{key::kKind, event::kApp}, {key::kState, kShowWord}};
}

Result<ShowAppEvent, EventFailure> ShowAppEvent::fromValue(const EncodableValue& value) {
    // Every "app" event shows the window; "mostrar" is the only state sent.
    if (const auto failed = wrongKind(value, event::kApp))
        return failure(*failed);
    return ShowAppEvent{};
}

EncodableValue PhoneServerStatus::toValue() const {
    return EncodableMap{{key::kPath, path}, {key::kUsable, usable}, {key::kDetail, detail}};
}

PhoneServerStatus PhoneServerStatus::fromValue(const EncodableValue& value) {
    return {readTextOr(value, key::kPath), readFlag(value, key::kUsable, false),
            readTextOr(value, key::kDetail)};
}

EncodableValue PhoneServerEvent::toValue() const {
    EncodableValue value = status.toValue();
    std::get<EncodableMap>(value)[key::kKind] = event::kPhoneServer;
    return value;
}

Result<PhoneServerEvent, EventFailure> PhoneServerEvent::fromValue(const EncodableValue& value) {
    if (const auto failed = wrongKind(value, event::kPhoneServer))
        return failure(*failed);
    return PhoneServerEvent{PhoneServerStatus::fromValue(value)};
}

EncodableValue toValue(const Event& event) {
    return std::visit([](const auto& typed) { return typed.toValue(); }, event);
}

namespace {

template <class T>
Result<Event, EventFailure> widen(Result<T, EventFailure> typed) {
    if (!typed)
        return failure(typed.error());
    return Event(std::move(*typed));
}

}  // namespace

Result<Event, EventFailure> eventFromValue(const EncodableValue& value) {
    if (value.getIf<EncodableMap>() == nullptr)
        return failure(EventFailure::notAMap);
    const std::string kind = readTextOr(value, key::kKind);
    if (kind == event::kDevices)
        return widen(DeviceListEvent::fromValue(value));
    if (kind == event::kSession) {
        if (isSettingsRequestWord(readTextOr(value, key::kState)))
            return widen(SettingsRequestEvent::fromValue(value));
        return widen(SessionEvent::fromValue(value));
    }
    if (kind == event::kFrameRate || kind == event::kLatency)
        return widen(ReadoutEvent::fromValue(value));
    if (kind == event::kClipboard)
        return widen(ClipboardEvent::fromValue(value));
    if (kind == event::kRecording)
        return widen(RecordingEvent::fromValue(value));
    if (kind == event::kScreenshot)
        return widen(ScreenshotEvent::fromValue(value));
    if (kind == event::kTouches)
        return widen(TouchesEvent::fromValue(value));
    if (kind == event::kDrop)
        return widen(DropEvent::fromValue(value));
    if (kind == event::kApp)
        return widen(ShowAppEvent::fromValue(value));
    if (kind == event::kPhoneServer)
        return widen(PhoneServerEvent::fromValue(value));
    return failure(EventFailure::unknownKind);
}

}  // namespace zelvo::contract
