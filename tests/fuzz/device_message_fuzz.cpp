// The phone's control socket: device messages until the stream must end.
#include <cstdint>

#include "core/session/control_messages.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const platform::UniqueFd fd = fuzz::socketWith(data, size);
    if (!fd)
        return 0;
    while (const auto message = readDeviceMessage(fd.get()))
        fuzz::check(message->clipboardText.size() <= control::kMaxDeviceClipboardText);
    return 0;
}
