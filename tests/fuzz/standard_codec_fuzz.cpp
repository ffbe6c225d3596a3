// Messages from the other side of the channels: whatever decodes must encode
// again to bytes that decode to the same encoding.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/standard_codec.h"

using namespace zelvo::engine;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> input(data, size);

    if (const auto value = StandardMessageCodec::decode(input)) {
        const Bytes once = StandardMessageCodec::encode(*value);
        const auto again = StandardMessageCodec::decode(once);
        check(again.ok() && StandardMessageCodec::encode(*again) == once);
    }
    if (const auto call = StandardMethodCodec::decodeMethodCall(input)) {
        const Bytes once = StandardMethodCodec::encodeMethodCall(*call);
        const auto again = StandardMethodCodec::decodeMethodCall(once);
        check(again.ok() && StandardMethodCodec::encodeMethodCall(*again) == once);
    }
    if (const auto envelope = StandardMethodCodec::decodeEnvelope(input)) {
        const auto* error = std::get_if<MethodError>(&*envelope);
        const Bytes once =
            error ? StandardMethodCodec::encodeErrorEnvelope(*error)
                  : StandardMethodCodec::encodeSuccessEnvelope(std::get<EncodableValue>(*envelope));
        check(StandardMethodCodec::decodeEnvelope(once).ok());
    }
    return 0;
}
