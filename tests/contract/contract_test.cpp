// The typed values of the channel contract against their wire bytes: what
// the UI and the core write must stay byte for byte what the other side reads.
#include <gtest/gtest.h>

#include <variant>

#include "contract/call_failure.h"
#include "contract/events.h"
#include "contract/requests.h"
#include "engine/standard_codec.h"
#include "tests/engine/test_support.h"

namespace zelvo::contract {
namespace {

using engine::Bytes;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::hex;
using engine::hexOf;
using engine::StandardMessageCodec;

// Any value with its own toValue()/fromValue(); events go as the Event variant.
using Typed =
    std::variant<OpenMirrorRequest, PhoneRequest, NoticeRequest, RecordRequest, LiveOptionsRequest,
                 TrayRequest, CommonSettingsRequest, VideoInfoRequest, VideoInfoAnswer, UserFolders,
                 InstallServerRequest, PhoneServerStatus, Event>;

EncodableValue valueOf(const Typed& typed) {
    return std::visit(
        [](const auto& value) -> EncodableValue {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Event>)
                return toValue(value);
            else
                return value.toValue();
        },
        typed);
}

// What reading `value` as the same type as `like` gives; nullopt on failure.
std::optional<Typed> readAs(const Typed& like, const EncodableValue& value) {
    return std::visit(
        [&value](const auto& sample) -> std::optional<Typed> {
            using T = std::decay_t<decltype(sample)>;
            if constexpr (std::is_same_v<T, Event>) {
                auto event = eventFromValue(value);
                return event ? std::optional<Typed>(*event) : std::nullopt;
            } else {
                auto read = T::fromValue(value);
                if constexpr (std::is_same_v<decltype(read), T>) {
                    return Typed(std::move(read));
                } else {
                    return read ? std::optional<Typed>(*read) : std::nullopt;
                }
            }
        },
        like);
}

struct Vector {
    const char* name;
    Typed value;
    const char* bytes;
};

TEST(ChannelContract, TypedValuesAreTheirWireBytesAndBack) {
    const LiveOptions live{.control = true,
                           .screenOff = false,
                           .clipboardSync = true,
                           .showTouches = false,
                           .audio = true,
                           .alwaysOnTop = true};
    const Vector vectors[] = {
        {"abrir",
         OpenMirrorRequest{.serial = "R58M",
                           .maxSize = 2400,
                           .fps = 60,
                           .bitrate = 8000000,
                           .h265 = false,
                           .stayAwake = true,
                           .live = live,
                           .title = "Mi teléfono"},
         "0d 0d 07 06 61 70 61 67 61 72 02 07 05 61 75 64 69 6f 01 07 07 62 69 74 "
         "72 61 74 65 03 00 12 7a 00 07 07 63 6f 6e 74 72 6f 6c 01 07 09 64 65 73 "
         "70 69 65 72 74 6f 01 07 06 65 6e 63 69 6d 61 01 07 03 66 70 73 03 3c 00 "
         "00 00 07 04 68 32 36 35 02 07 07 6d 61 78 53 69 7a 65 03 60 09 00 00 07 "
         "0c 70 6f 72 74 61 70 61 70 65 6c 65 73 01 07 06 73 65 72 69 61 6c 07 04 "
         "52 35 38 4d 07 06 74 69 74 75 6c 6f 07 0c 4d 69 20 74 65 6c c3 a9 66 6f "
         "6e 6f 07 06 74 6f 71 75 65 73 02"},
        {"cerrar, capturar", PhoneRequest{"R58M"},
         "0d 01 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d"},
        {"aviso", NoticeRequest{"R58M", "APK instalada"},
         "0d 02 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d 07 05 74 65 78 74 6f 07 "
         "0d 41 50 4b 20 69 6e 73 74 61 6c 61 64 61"},
        {"grabar", RecordRequest{"R58M", false},
         "0d 02 07 06 61 63 74 69 76 6f 02 07 06 73 65 72 69 61 6c 07 04 52 35 38 "
         "4d"},
        {"opciones", LiveOptionsRequest{"R58M", live},
         "0d 07 07 06 61 70 61 67 61 72 02 07 05 61 75 64 69 6f 01 07 07 63 6f 6e "
         "74 72 6f 6c 01 07 06 65 6e 63 69 6d 61 01 07 0c 70 6f 72 74 61 70 61 70 "
         "65 6c 65 73 01 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d 07 06 74 6f 71 "
         "75 65 73 02"},
        {"bandeja", TrayRequest{true, false},
         "0d 02 07 06 61 63 74 69 76 6f 01 07 09 72 65 67 69 73 74 72 61 72 02"},
        {"ajustes", CommonSettingsRequest{"", true, {338, 339, 328, 322, 122}},
         "0d 03 07 06 61 74 61 6a 6f 73 0c 05 03 52 01 00 00 03 53 01 00 00 03 48 "
         "01 00 00 03 42 01 00 00 03 7a 00 00 00 07 07 63 61 72 70 65 74 61 07 00 "
         "07 03 6d 6b 76 01"},
        {"infoVideo", VideoInfoRequest{"/v.mp4"},
         "0d 01 07 04 72 75 74 61 07 06 2f 76 2e 6d 70 34"},
        {"infoVideo answer", VideoInfoAnswer{61000, 1080, 2400, 2, 1, {1, 2, 3, 255, 4, 5, 6, 255}},
         "0d 06 07 04 61 6c 74 6f 03 60 09 00 00 07 05 61 6e 63 68 6f 03 38 04 00 "
         "00 07 04 6d 69 6e 69 08 08 01 02 03 ff 04 05 06 ff 07 08 6d 69 6e 69 41 "
         "6c 74 6f 03 01 00 00 00 07 09 6d 69 6e 69 41 6e 63 68 6f 03 02 00 00 00 "
         "07 02 6d 73 03 48 ee 00 00"},
        {"infoVideo answer, 64-bit duration", VideoInfoAnswer{int64_t{1} << 32, 0, 0, 0, 0, {}},
         "0d 06 07 04 61 6c 74 6f 03 00 00 00 00 07 05 61 6e 63 68 6f 03 00 00 00 "
         "00 07 04 6d 69 6e 69 08 00 07 08 6d 69 6e 69 41 6c 74 6f 03 00 00 00 00 "
         "07 09 6d 69 6e 69 41 6e 63 68 6f 03 00 00 00 00 07 02 6d 73 04 00 00 00 "
         "00 01 00 00 00"},
        {"carpetas answer", UserFolders{"/v/Zelvo Mirror", "/i/Zelvo Mirror", "/d"},
         "0d 03 07 09 64 65 73 63 61 72 67 61 73 07 02 2f 64 07 08 69 6d 61 67 65 "
         "6e 65 73 07 0f 2f 69 2f 5a 65 6c 76 6f 20 4d 69 72 72 6f 72 07 06 76 69 "
         "64 65 6f 73 07 0f 2f 76 2f 5a 65 6c 76 6f 20 4d 69 72 72 6f 72"},
        {"dispositivos",
         Event(DeviceListEvent{{{"R58M", "device", "SM_A505"}, {"emulator-5554", "offline", ""}}}),
         "0d 02 07 05 6c 69 73 74 61 0c 02 0d 03 07 06 65 73 74 61 64 6f 07 06 64 "
         "65 76 69 63 65 07 06 6d 6f 64 65 6c 6f 07 07 53 4d 5f 41 35 30 35 07 06 "
         "73 65 72 69 61 6c 07 04 52 35 38 4d 0d 03 07 06 65 73 74 61 64 6f 07 07 "
         "6f 66 66 6c 69 6e 65 07 06 6d 6f 64 65 6c 6f 07 00 07 06 73 65 72 69 61 "
         "6c 07 0d 65 6d 75 6c 61 74 6f 72 2d 35 35 35 34 07 04 74 69 70 6f 07 0c "
         "64 69 73 70 6f 73 69 74 69 76 6f 73"},
        {"sesion", Event(SessionEvent{"R58M", SessionState::connected, "SM-A505F"}),
         "0d 04 07 07 64 65 74 61 6c 6c 65 07 08 53 4d 2d 41 35 30 35 46 07 06 65 "
         "73 74 61 64 6f 07 09 63 6f 6e 65 63 74 61 64 6f 07 06 73 65 72 69 61 6c "
         "07 04 52 35 38 4d 07 04 74 69 70 6f 07 06 73 65 73 69 6f 6e"},
        {"sesion ajustes", Event(SettingsRequestEvent{"R58M"}),
         "0d 04 07 07 64 65 74 61 6c 6c 65 07 00 07 06 65 73 74 61 64 6f 07 07 61 "
         "6a 75 73 74 65 73 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d 07 04 74 69 "
         "70 6f 07 06 73 65 73 69 6f 6e"},
        {"fps", Event(ReadoutEvent{Readout::frameRate, "R58M", 59.5}),
         "0d 03 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d 07 04 74 69 70 6f 07 03 "
         "66 70 73 07 05 76 61 6c 6f 72 06 00 00 00 00 00 00 00 00 00 00 c0 4d 40"},
        {"lat", Event(ReadoutEvent{Readout::latencyMs, "R58M", 41.0}),
         "0d 03 07 06 73 65 72 69 61 6c 07 04 52 35 38 4d 07 04 74 69 70 6f 07 03 "
         "6c 61 74 07 05 76 61 6c 6f 72 06 00 00 00 00 00 00 00 00 00 00 80 44 40"},
        {"portapapeles", Event(ClipboardEvent{"R58M", ClipboardOrigin::phone, "hola"}),
         "0d 04 07 06 6f 72 69 67 65 6e 07 08 74 65 6c 65 66 6f 6e 6f 07 06 73 65 "
         "72 69 61 6c 07 04 52 35 38 4d 07 05 74 65 78 74 6f 07 04 68 6f 6c 61 07 "
         "04 74 69 70 6f 07 0c 70 6f 72 74 61 70 61 70 65 6c 65 73"},
        {"grabacion", Event(RecordingEvent{"R58M", RecordingState::saved, "/a:b.mp4"}),
         "0d 04 07 07 64 65 74 61 6c 6c 65 07 08 2f 61 3a 62 2e 6d 70 34 07 06 65 "
         "73 74 61 64 6f 07 07 61 72 63 68 69 76 6f 07 06 73 65 72 69 61 6c 07 04 "
         "52 35 38 4d 07 04 74 69 70 6f 07 09 67 72 61 62 61 63 69 6f 6e"},
        {"captura", Event(ScreenshotEvent{"R58M", "/c.png"}),
         "0d 03 07 07 64 65 74 61 6c 6c 65 07 06 2f 63 2e 70 6e 67 07 06 73 65 72 "
         "69 61 6c 07 04 52 35 38 4d 07 04 74 69 70 6f 07 07 63 61 70 74 75 72 61"},
        {"toques", Event(TouchesEvent{"R58M", true}),
         "0d 03 07 07 64 65 74 61 6c 6c 65 07 01 31 07 06 73 65 72 69 61 6c 07 04 "
         "52 35 38 4d 07 04 74 69 70 6f 07 06 74 6f 71 75 65 73"},
        {"soltar", Event(DropEvent{"R58M", {"/a", "/b"}}),
         "0d 03 07 07 64 65 74 61 6c 6c 65 07 05 2f 61 0a 2f 62 07 06 73 65 72 69 "
         "61 6c 07 04 52 35 38 4d 07 04 74 69 70 6f 07 06 73 6f 6c 74 61 72"},
        {"instalarServidor", InstallServerRequest{"/a.jar"},
         "0d 01 07 04 72 75 74 61 07 06 2f 61 2e 6a 61 72"},
        {"servidor answer", PhoneServerStatus{"/s", true, ""},
         "0d 03 07 07 64 65 74 61 6c 6c 65 07 00 07 05 6c 69 73 74 6f 01 07 04 72 "
         "75 74 61 07 02 2f 73"},
        {"servidor", Event(PhoneServerEvent{{"/s", false, "Falta el servidor"}}),
         "0d 04 07 07 64 65 74 61 6c 6c 65 07 11 46 61 6c 74 61 20 65 6c 20 73 65 "
         "72 76 69 64 6f 72 07 05 6c 69 73 74 6f 02 07 04 72 75 74 61 07 02 2f 73 "
         "07 04 74 69 70 6f 07 08 73 65 72 76 69 64 6f 72"},
        {"sesion sin_servidor", Event(SessionEvent{"R58M", SessionState::serverUnusable, "x"}),
         "0d 04 07 07 64 65 74 61 6c 6c 65 07 01 78 07 06 65 73 74 61 64 6f 07 0c "
         "73 69 6e 5f 73 65 72 76 69 64 6f 72 07 06 73 65 72 69 61 6c 07 04 52 35 "
         "38 4d 07 04 74 69 70 6f 07 06 73 65 73 69 6f 6e"},
        {"app", Event(ShowAppEvent{}),
         "0d 02 07 06 65 73 74 61 64 6f 07 07 6d 6f 73 74 72 61 72 07 04 74 69 70 "
         "6f 07 03 61 70 70"},
    };
    for (const Vector& vector : vectors) {
        const Bytes encoded = StandardMessageCodec::encode(valueOf(vector.value));
        EXPECT_EQ(hexOf(encoded), hexOf(hex(vector.bytes))) << vector.name;
        const auto decoded = StandardMessageCodec::decode(encoded);
        ASSERT_TRUE(decoded.ok()) << vector.name;
        EXPECT_EQ(readAs(vector.value, *decoded), std::optional<Typed>(vector.value))
            << vector.name;
    }
}

TEST(ChannelContract, MissingOrMistypedKeysReadAsDefaultsAndOnlyRequiredOnesFail) {
    const auto open = OpenMirrorRequest::fromValue(EncodableMap{
        {"serial", "R58M"}, {"fps", int64_t{1} << 32}, {"h265", int32_t{1}}, {"titulo", 5}});
    ASSERT_TRUE(open.ok());
    OpenMirrorRequest defaults;
    defaults.serial = "R58M";
    EXPECT_EQ(*open, defaults);
    EXPECT_FALSE(open->title.has_value());

    for (const EncodableValue& noSerial :
         {EncodableValue(EncodableMap{}), EncodableValue(EncodableMap{{"serial", 5}}),
          EncodableValue()}) {
        EXPECT_EQ(PhoneRequest::fromValue(noSerial).error(), CallFailure::missingSerial);
        EXPECT_EQ(OpenMirrorRequest::fromValue(noSerial).error(), CallFailure::missingSerial);
    }
    EXPECT_EQ(VideoInfoRequest::fromValue(EncodableMap{{"ruta", 1}}).error(),
              CallFailure::missingPath);
    EXPECT_EQ(RecordRequest::fromValue(EncodableMap{{"serial", "R58M"}})->start, true);
    EXPECT_EQ(TrayRequest::fromValue(EncodableMap{{"registrar", true}}),
              (TrayRequest{false, true}));

    const auto codes = [](EncodableValue shortcuts) {
        return CommonSettingsRequest::fromValue(EncodableMap{{"atajos", std::move(shortcuts)}})
            .shortcuts;
    };
    EXPECT_EQ(codes(EncodableList{0x252, "x", int64_t{1} << 40, 0x253}),
              (std::vector<int32_t>{0x252, 0x253}));
    EXPECT_TRUE(codes("338").empty());
    EXPECT_EQ(pathListAnswer(EncodableList{"/a.apk", 3, "/b.apk"}),
              (std::vector<std::string>{"/a.apk", "/b.apk"}));
    EXPECT_FALSE(pathListAnswer("/a.apk").has_value());
    EXPECT_FALSE(textAnswer(EncodableValue()).has_value());
}

TEST(ChannelContract, EventsOfNoKnownKindOrStateFailAndOthersReadTolerantly) {
    const struct {
        EncodableValue value;
        EventFailure failure;
    } refused[] = {
        {EncodableList{"sesion"}, EventFailure::notAMap},
        {EncodableMap{{"serial", "R58M"}}, EventFailure::unknownKind},
        {EncodableMap{{"tipo", "otro"}}, EventFailure::unknownKind},
        {EncodableMap{{"tipo", "sesion"}, {"estado", "raro"}}, EventFailure::unknownState},
        {EncodableMap{{"tipo", "grabacion"}, {"estado", 1}}, EventFailure::unknownState},
    };
    for (const auto& c : refused)
        EXPECT_EQ(eventFromValue(c.value).error(), c.failure);

    const struct {
        EncodableValue value;
        Event event;
    } tolerated[] = {
        {EncodableMap{{"tipo", "portapapeles"}, {"origen", "?"}},
         ClipboardEvent{"", ClipboardOrigin::phone, ""}},
        {EncodableMap{{"tipo", "fps"}, {"serial", "R58M"}, {"valor", 60}},  // not a double
         ReadoutEvent{Readout::frameRate, "R58M", 0}},
        {EncodableMap{{"tipo", "dispositivos"}, {"lista", EncodableList{EncodableMap{}, 3}}},
         DeviceListEvent{{{"", "", ""}, {"", "", ""}}}},
        {EncodableMap{{"tipo", "toques"}, {"detalle", "sí"}}, TouchesEvent{"", false}},
        {EncodableMap{{"tipo", "soltar"}}, DropEvent{"", {}}},
        {EncodableMap{{"tipo", "app"}}, ShowAppEvent{}},
    };
    for (const auto& c : tolerated) {
        const auto event = eventFromValue(c.value);
        ASSERT_TRUE(event.ok());
        EXPECT_EQ(*event, c.event);
    }
}

TEST(ChannelContract, CallFailuresAreRecognisedByTheirCodeAndMessage) {
    for (const CallFailure failure : {CallFailure::notAMap, CallFailure::missingSerial,
                                      CallFailure::missingPath, CallFailure::phoneNotReady}) {
        const WireError error = wireError(failure);
        EXPECT_EQ(callFailureOf(error.code, error.message), failure) << error.message;
    }
    EXPECT_EQ(std::string(wireError(CallFailure::phoneNotReady).code), "no_listo");
    EXPECT_FALSE(callFailureOf("not_implemented", "method not implemented").has_value());
    EXPECT_FALSE(callFailureOf("args", "Otra cosa").has_value());
}

}  // namespace
}  // namespace zelvo::contract
