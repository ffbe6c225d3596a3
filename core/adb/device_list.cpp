#include "core/adb/device_list.h"

#include <sstream>

namespace zelvo {

DeviceList parseDeviceList(std::string_view payload) {
    DeviceList devices;
    std::istringstream lines{std::string(payload)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        AdbDevice device;
        if (!(words >> device.serial >> device.state))
            continue;
        std::string word;
        while (words >> word) {
            if (word.size() > 5 && word.starts_with("model:"))
                device.model = word.substr(6);
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace zelvo
