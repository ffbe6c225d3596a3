// What the adb server sends the device tracker, and the texts adb prints that
// the core reads: status, framed device lists, forward lists, device names.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/adb/device_list.h"
#include "core/adb/forwards.h"
#include "core/adb/host_protocol.h"
#include "core/session/server_command.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parseDeviceList(text);
    cleanStaleForwards(
        [&](std::string_view, const AdbCommand& command) -> Result<std::string, AdbFailure> {
            return command == AdbCommand{"forward", "--list"} ? std::string(text) : std::string();
        });
    server::parseForwardPort(text);
    if (size >= 4)
        adb::parseHexLength(text.substr(0, 4));
    if (size >= server::kDeviceNameSize) {
        char name[server::kDeviceNameSize];
        std::copy_n(text.begin(), server::kDeviceNameSize, name);
        server::deviceName(name);
    }

    // A tracking stream: the status, then framed lists until it ends.
    const platform::UniqueFd fd = fuzz::socketWith(data, size);
    if (fd && adb::readOkay(fd.get())) {
        while (const auto payload = adb::readFramed(fd.get()))
            parseDeviceList(*payload);
    }
    return 0;
}
