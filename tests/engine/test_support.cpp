#include "tests/engine/test_support.h"

#include <iomanip>
#include <sstream>

namespace zelvo::engine {

namespace {

void print(const EncodableValue& value, std::ostream& out) {
    std::visit(
        [&out](const auto& content) {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (content ? "true" : "false");
            } else if constexpr (std::is_same_v<T, int32_t>) {
                out << content << "i32";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out << content << "i64";
            } else if constexpr (std::is_same_v<T, double>) {
                out << std::setprecision(17) << content;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << std::quoted(content);
            } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                out << "bytes[" << content.size() << "]";
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out << '[';
                for (const auto& item : content) {
                    print(item, out);
                    out << ' ';
                }
                out << ']';
            } else {
                out << '{';
                for (const auto& [key, item] : content) {
                    print(key, out);
                    out << ": ";
                    print(item, out);
                    out << ' ';
                }
                out << '}';
            }
        },
        static_cast<const EncodableVariant&>(value));
}

}  // namespace

void PrintTo(const EncodableValue& value, std::ostream* out) {
    print(value, *out);
}

Bytes hex(std::string_view text) {
    Bytes bytes;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

std::string hexOf(const Bytes& bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        constexpr const char* kDigits = "0123456789abcdef";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
        text += ' ';
    }
    return text;
}

}  // namespace zelvo::engine
