#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/encodable_value.h"

namespace zelvo::contract {

// Typed readers of one key of a map. They never fail: a key that is missing
// or holds another type gives the fallback (or nullopt). Example with
// {"fps": int64 2^32, "control": false}: readInt32(m, "fps", 60) -> 60 (only
// 32-bit integers are taken), readFlag(m, "control", true) -> false.
bool readFlag(const engine::EncodableValue& map, std::string_view key, bool fallback);
int32_t readInt32(const engine::EncodableValue& map, std::string_view key, int32_t fallback);
// Either width: the codec writes small 64-bit integers as 32-bit ones.
int64_t readInt64(const engine::EncodableValue& map, std::string_view key, int64_t fallback);
double readDouble(const engine::EncodableValue& map, std::string_view key, double fallback);
std::optional<std::string> readText(const engine::EncodableValue& map, std::string_view key);
std::string readTextOr(const engine::EncodableValue& map, std::string_view key,
                       std::string fallback = {});
std::vector<uint8_t> readBytes(const engine::EncodableValue& map, std::string_view key);
// The elements of type T of a list, in order; other elements are skipped.
// nullopt when the value is not a list.
std::optional<std::vector<int32_t>> int32List(const engine::EncodableValue& list);
std::optional<std::vector<std::string>> textList(const engine::EncodableValue& list);

}  // namespace zelvo::contract
