#pragma once

#include <string>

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

// One session report turned into its event, by kind:
//   "fps", 58.0             -> {"tipo": "fps", "serial", "valor": 58.0} (same for "lat")
//   "clip_tel", "hola"      -> {"tipo": "portapapeles", "serial", "origen": "telefono",
//                               "texto": "hola"} ("clip_pc" gives "pc")
//   "rec", "archivo:/a:b"   -> {"tipo": "grabacion", "serial", "estado": "archivo",
//                               "detalle": "/a:b"} (split at the first colon)
//   "captura", "toques", "soltar" -> {"tipo": kind, "serial", "detalle": detail}
//   anything else           -> {"tipo": "sesion", "serial", "estado": kind, "detalle": detail}
engine::EncodableMap sessionReportEvent(const std::string& serial, const std::string& kind,
                                        const std::string& detail, double value);

}  // namespace zelvo
