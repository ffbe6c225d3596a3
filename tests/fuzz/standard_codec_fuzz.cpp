// Messages from the other side of the channels. The encoder writes an int64
// that fits as int32, which may move a map key on the first re-encoding; from
// the second on, the bytes must be a fixed point.
#include <cstdint>
#include <span>

#include "engine/standard_codec.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> input(data, size);

    if (const auto value = StandardMessageCodec::decode(input)) {
        const auto normalised = StandardMessageCodec::decode(StandardMessageCodec::encode(*value));
        zelvo::fuzz::check(normalised.ok());
        const Bytes twice = StandardMessageCodec::encode(*normalised);
        const auto again = StandardMessageCodec::decode(twice);
        zelvo::fuzz::check(again.ok() && StandardMessageCodec::encode(*again) == twice);
    }
    if (const auto call = StandardMethodCodec::decodeMethodCall(input)) {
        const auto normalised =
            StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(*call));
        zelvo::fuzz::check(normalised.ok());
        const Bytes twice = StandardMethodCodec::encodeMethodCall(*normalised);
        const auto again = StandardMethodCodec::decodeMethodCall(twice);
        zelvo::fuzz::check(again.ok() && StandardMethodCodec::encodeMethodCall(*again) == twice);
    }
    if (const auto envelope = StandardMethodCodec::decodeEnvelope(input)) {
        const auto* error = std::get_if<MethodError>(&*envelope);
        const Bytes once =
            error ? StandardMethodCodec::encodeErrorEnvelope(*error)
                  : StandardMethodCodec::encodeSuccessEnvelope(std::get<EncodableValue>(*envelope));
        zelvo::fuzz::check(StandardMethodCodec::decodeEnvelope(once).ok());
    }
    return 0;
}
