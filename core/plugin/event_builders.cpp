#include "core/plugin/event_builders.h"

namespace zelvo {

using engine::EncodableList;
using engine::EncodableMap;

EncodableMap deviceListEvent(const DeviceList& devices) {
    EncodableList list;
    list.reserve(devices.size());
    for (const AdbDevice& device : devices) {
        list.emplace_back(EncodableMap{
            {"serial", device.serial}, {"estado", device.state}, {"modelo", device.model}});
    }
    return {{"tipo", "dispositivos"}, {"lista", std::move(list)}};
}

EncodableMap showAppEvent() {
    return {{"tipo", "app"}, {"estado", "mostrar"}};
}

}  // namespace zelvo
