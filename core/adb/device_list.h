#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// One phone as the adb server lists it.
struct AdbDevice {
    std::string serial;  // first word of the line
    std::string state;   // second word: "device", "unauthorized", "offline", ...
    std::string model;   // value of the line's "model:" word, empty when none

    bool operator==(const AdbDevice&) const = default;
};

using DeviceList = std::vector<AdbDevice>;

// Parses one payload of host:track-devices-l, for example
// "R58M\tdevice usb:1-1 product:x model:SM_A505 device:a transport_id:3\n"
// -> {R58M, device, SM_A505}. Lines with fewer than two words are skipped;
// entries keep the order of the lines, duplicates included.
DeviceList parseDeviceList(std::string_view payload);

}  // namespace zelvo
