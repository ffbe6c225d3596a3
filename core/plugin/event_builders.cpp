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

EncodableMap sessionReportEvent(const std::string& serial, const std::string& kind,
                                const std::string& detail, double value) {
    if (kind == "fps" || kind == "lat")
        return {{"tipo", kind}, {"serial", serial}, {"valor", value}};
    if (kind == "clip_pc" || kind == "clip_tel") {
        return {{"tipo", "portapapeles"},
                {"serial", serial},
                {"origen", kind == "clip_pc" ? "pc" : "telefono"},
                {"texto", detail}};
    }
    if (kind == "rec") {
        const auto colon = detail.find(':');
        const bool split = colon != std::string::npos;
        return {{"tipo", "grabacion"},
                {"serial", serial},
                {"estado", split ? detail.substr(0, colon) : detail},
                {"detalle", split ? detail.substr(colon + 1) : std::string()}};
    }
    if (kind == "captura" || kind == "toques" || kind == "soltar")
        return {{"tipo", kind}, {"serial", serial}, {"detalle", detail}};
    return {{"tipo", "sesion"}, {"serial", serial}, {"estado", kind}, {"detalle", detail}};
}

}  // namespace zelvo
