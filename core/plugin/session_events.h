#pragma once

#include <optional>
#include <string>

#include "contract/events.h"
#include "core/session/session_report.h"

namespace zelvo {

// The channel event for one session report; contract/events.h writes its map.
// Each kind of report has its own "tipo":
//   SessionStateReport{Reconnecting, "Teléfono desconectado"}
//       -> {"tipo": "sesion", "serial", "estado": "reconectando",
//           "detalle": "Teléfono desconectado"}
//   SettingsRequest      -> {"tipo": "sesion", "serial", "estado": "ajustes", "detalle": ""}
//   FrameRateReport{58.5} -> {"tipo": "fps", "serial", "valor": 58.5} ("lat" alike)
//   ClipboardReport{Phone, "hola"}
//       -> {"tipo": "portapapeles", "serial", "origen": "telefono", "texto": "hola"}
//   RecordingReport{Saved, "/v/a.mp4"}
//       -> {"tipo": "grabacion", "serial", "estado": "archivo", "detalle": "/v/a.mp4"}
//   ScreenshotReport{"/i/a.png"} -> {"tipo": "captura", "serial", "detalle": "/i/a.png"}
//   TouchesReport{true}  -> {"tipo": "toques", "serial", "detalle": "1"}
//   DroppedFilesReport{{"/a", "/b"}} -> {"tipo": "soltar", "serial", "detalle": "/a\n/b"}
// A ServerFileChoice is the plug-in's own work (it installs the file): no event.
std::optional<contract::Event> sessionEvent(const std::string& serial, const SessionReport& report);

// Whether the report is the session's last (its Closed state).
bool endsSession(const SessionReport& report);

}  // namespace zelvo
