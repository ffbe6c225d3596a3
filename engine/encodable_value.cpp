#include "engine/encodable_value.h"

#include <algorithm>

namespace zelvo::engine {

namespace {

template <typename T>
std::strong_ordering compareSame(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, double>) {
        return std::strong_order(a, b);
    } else if constexpr (std::is_same_v<T, EncodableMap>) {
        return std::lexicographical_compare_three_way(
            a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
                const auto byKey = x.first <=> y.first;
                return byKey != 0 ? byKey : x.second <=> y.second;
            });
    } else if constexpr (std::is_same_v<T, EncodableList>) {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    } else {
        return a <=> b;
    }
}

}  // namespace

std::optional<int64_t> EncodableValue::longValue() const {
    if (const auto* small = getIf<int32_t>()) {
        return *small;
    }
    if (const auto* large = getIf<int64_t>()) {
        return *large;
    }
    return std::nullopt;
}

const EncodableValue* EncodableValue::find(std::string_view key) const {
    const auto* map = getIf<EncodableMap>();
    if (map == nullptr) {
        return nullptr;
    }
    const auto it = map->find(EncodableValue(std::string(key)));
    return it == map->end() ? nullptr : &it->second;
}

std::strong_ordering operator<=>(const EncodableValue& a, const EncodableValue& b) {
    if (a.index() != b.index()) {
        return a.index() <=> b.index();
    }
    return std::visit(
        [&b](const auto& left) -> std::strong_ordering {
            using T = std::decay_t<decltype(left)>;
            return compareSame(left, *b.getIf<T>());
        },
        static_cast<const EncodableVariant&>(a));
}

}  // namespace zelvo::engine
