#include "core/plugin/argument_readers.h"

namespace zelvo {

using engine::EncodableList;
using engine::EncodableValue;

bool readFlag(const EncodableValue& arguments, std::string_view key, bool fallback) {
    const EncodableValue* value = arguments.find(key);
    const bool* flag = value != nullptr ? value->getIf<bool>() : nullptr;
    return flag != nullptr ? *flag : fallback;
}

int32_t readInteger(const EncodableValue& arguments, std::string_view key, int32_t fallback) {
    const EncodableValue* value = arguments.find(key);
    const int32_t* number = value != nullptr ? value->getIf<int32_t>() : nullptr;
    return number != nullptr ? *number : fallback;
}

std::optional<std::string> readText(const EncodableValue& arguments, std::string_view key) {
    const EncodableValue* value = arguments.find(key);
    const std::string* text = value != nullptr ? value->getIf<std::string>() : nullptr;
    if (text == nullptr)
        return std::nullopt;
    return *text;
}

SessionOptions readSessionOptions(const EncodableValue& arguments) {
    const SessionOptions defaults;
    return {
        .maxSize = readInteger(arguments, "maxSize", defaults.maxSize),
        .fps = readInteger(arguments, "fps", defaults.fps),
        .bitrate = readInteger(arguments, "bitrate", defaults.bitrate),
        .h265 = readFlag(arguments, "h265", defaults.h265),
        .despierto = readFlag(arguments, "despierto", defaults.despierto),
        .live = readLiveOptions(arguments),
    };
}

LiveOptions readLiveOptions(const EncodableValue& arguments) {
    const LiveOptions defaults;
    return {
        .control = readFlag(arguments, "control", defaults.control),
        .apagar = readFlag(arguments, "apagar", defaults.apagar),
        .portapapeles = readFlag(arguments, "portapapeles", defaults.portapapeles),
        .toques = readFlag(arguments, "toques", defaults.toques),
        .audio = readFlag(arguments, "audio", defaults.audio),
        .encima = readFlag(arguments, "encima", defaults.encima),
    };
}

std::vector<int32_t> readShortcutCodes(const EncodableValue& arguments) {
    std::vector<int32_t> codes;
    const EncodableValue* value = arguments.find("atajos");
    const auto* list = value != nullptr ? value->getIf<EncodableList>() : nullptr;
    if (list == nullptr)
        return codes;
    for (const EncodableValue& element : *list) {
        if (const auto* code = element.getIf<int32_t>())
            codes.push_back(*code);
    }
    return codes;
}

}  // namespace zelvo
