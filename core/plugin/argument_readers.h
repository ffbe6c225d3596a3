#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session_options.h"
#include "engine/encodable_value.h"

namespace zelvo {

// Typed readers of one key of a method's argument map. They never fail: a key
// that is missing or holds another type gives the fallback. Example with
// {"fps": int64 2^32, "control": false}: readInteger("fps", 60) -> 60 (only
// 32-bit integers are taken), readFlag("control", true) -> false.
bool readFlag(const engine::EncodableValue& arguments, std::string_view key, bool fallback);
int32_t readInteger(const engine::EncodableValue& arguments, std::string_view key,
                    int32_t fallback);
// nullopt when the key is missing or not a string (required keys fail then).
std::optional<std::string> readText(const engine::EncodableValue& arguments, std::string_view key);

// The eleven "abrir" keys, each with its default.
SessionOptions readSessionOptions(const engine::EncodableValue& arguments);

// The options "opciones" can change on a running mirror.
LiveOptions readLiveOptions(const engine::EncodableValue& arguments);

// "atajos": the 32-bit integers of the list, in order; other elements are
// skipped. Empty when the key is missing or not a list.
std::vector<int32_t> readShortcutCodes(const engine::EncodableValue& arguments);

}  // namespace zelvo
