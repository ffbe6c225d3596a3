#include "contract/value_reading.h"

namespace zelvo::contract {

using engine::EncodableList;
using engine::EncodableValue;

namespace {

template <typename T>
const T* member(const EncodableValue& map, std::string_view key) {
    const EncodableValue* value = map.find(key);
    return value != nullptr ? value->getIf<T>() : nullptr;
}

template <typename T>
std::optional<std::vector<T>> elementsOf(const EncodableValue& value) {
    const auto* list = value.getIf<EncodableList>();
    if (list == nullptr)
        return std::nullopt;
    std::vector<T> elements;
    for (const EncodableValue& element : *list) {
        if (const T* typed = element.getIf<T>())
            elements.push_back(*typed);
    }
    return elements;
}

}  // namespace

bool readFlag(const EncodableValue& map, std::string_view key, bool fallback) {
    const bool* flag = member<bool>(map, key);
    return flag != nullptr ? *flag : fallback;
}

int32_t readInt32(const EncodableValue& map, std::string_view key, int32_t fallback) {
    const int32_t* number = member<int32_t>(map, key);
    return number != nullptr ? *number : fallback;
}

int64_t readInt64(const EncodableValue& map, std::string_view key, int64_t fallback) {
    const EncodableValue* value = map.find(key);
    return value != nullptr ? value->longValue().value_or(fallback) : fallback;
}

double readDouble(const EncodableValue& map, std::string_view key, double fallback) {
    const double* number = member<double>(map, key);
    return number != nullptr ? *number : fallback;
}

std::optional<std::string> readText(const EncodableValue& map, std::string_view key) {
    const std::string* text = member<std::string>(map, key);
    if (text == nullptr)
        return std::nullopt;
    return *text;
}

std::string readTextOr(const EncodableValue& map, std::string_view key, std::string fallback) {
    const std::string* text = member<std::string>(map, key);
    return text != nullptr ? *text : std::move(fallback);
}

std::vector<uint8_t> readBytes(const EncodableValue& map, std::string_view key) {
    const auto* bytes = member<std::vector<uint8_t>>(map, key);
    return bytes != nullptr ? *bytes : std::vector<uint8_t>();
}

std::optional<std::vector<int32_t>> int32List(const EncodableValue& list) {
    return elementsOf<int32_t>(list);
}

std::optional<std::vector<std::string>> textList(const EncodableValue& list) {
    return elementsOf<std::string>(list);
}

}  // namespace zelvo::contract
