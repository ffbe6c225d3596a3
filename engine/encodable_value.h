#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvo::engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant = std::variant<std::monostate,        // null
                                      bool,                  //
                                      int32_t,               //
                                      int64_t,               //
                                      double,                //
                                      std::string,           // UTF-8
                                      std::vector<uint8_t>,  // byte list
                                      EncodableList,         //
                                      EncodableMap>;

// One value of the standard message codec. It is a std::variant, so std::get,
// std::get_if, std::holds_alternative and std::visit work on it directly.
//
// Values are totally ordered (and so usable as map keys): first by alternative
// in the order above, then by content. int32 5 and int64 5 are different values
// because they are different on the wire; doubles compare by IEEE total order,
// so NaN equals itself and -0.0 sorts before 0.0.
class EncodableValue : public EncodableVariant {
  public:
    using EncodableVariant::EncodableVariant;
    EncodableValue() = default;

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

    // The alternative T, or nullptr when the value holds another one.
    template <typename T>
    const T* getIf() const {
        return std::get_if<T>(static_cast<const EncodableVariant*>(this));
    }

    // An integer of either width: the codec writes small 64-bit integers as
    // 32-bit ones, so readers of 64-bit fields accept both.
    std::optional<int64_t> longValue() const;

    // The value under a string key when this is a map; nullptr otherwise.
    const EncodableValue* find(std::string_view key) const;

    friend std::strong_ordering operator<=>(const EncodableValue& a, const EncodableValue& b);
    friend bool operator==(const EncodableValue& a, const EncodableValue& b) {
        return (a <=> b) == 0;
    }
};

}  // namespace zelvo::engine
