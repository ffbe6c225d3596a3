#pragma once

#include "core/adb/device_list.h"
#include "engine/encodable_value.h"

namespace zelvo {

// The maps sent on "zelvo_core/eventos". Every map names its kind under
// "tipo".

// {"tipo": "dispositivos", "lista": [{"serial": "R58M", "estado": "device",
//  "modelo": "SM_A505"}, ...]} in the order of the list.
engine::EncodableMap deviceListEvent(const DeviceList& devices);

// {"tipo": "app", "estado": "mostrar"}: bring the main window to the front.
engine::EncodableMap showAppEvent();

}  // namespace zelvo
