#include "core/plugin/event_builders.h"

namespace zelvo {

contract::DeviceListEvent deviceListEvent(const DeviceList& devices) {
    contract::DeviceListEvent event;
    event.devices.reserve(devices.size());
    for (const AdbDevice& device : devices)
        event.devices.push_back({device.serial, device.state, device.model});
    return event;
}

}  // namespace zelvo
