// The phone's control socket: device messages until the stream must end.
#include <cstdint>
#include <cstdlib>

#include "core/session/control_messages.h"
#include "tests/fuzz/socket_input.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > fuzz::kMaxSocketInput)
        return 0;
    const platform::UniqueFd fd = fuzz::socketWith(data, size);
    if (!fd)
        return 0;
    while (const auto message = readDeviceMessage(fd.get())) {
        if (message->clipboardText.size() > control::kMaxDeviceClipboardText)
            std::abort();
    }
    return 0;
}
