#pragma once

#include <optional>
#include <string>

#include "contract/events.h"
#include "core/adb/device_list.h"

namespace zelvo {

// The events sent on "zelvo_core/eventos", as the channel contract's typed
// values (contract/events.h writes their maps).

// adb's list, in its order.
contract::DeviceListEvent deviceListEvent(const DeviceList& devices);

// One session report turned into its event, by kind:
//   "fps", 58.0             -> frame-rate readout 58.0 (and "lat" the latency)
//   "clip_tel", "hola"      -> clipboard text from the phone ("clip_pc": from the PC)
//   "rec", "archivo:/a:b"   -> recording state "archivo", detail "/a:b" (the report
//                              holds both in one text, split at the first colon)
//   "captura", "toques", "soltar" -> screenshot path, touches "1"/"0", dropped paths
//   "ajustes"               -> the window's settings request
//   a session state word    -> that session state with the detail
// nullopt for a kind or recording state the contract has no word for.
std::optional<contract::Event> sessionReportEvent(const std::string& serial,
                                                  const std::string& kind,
                                                  const std::string& detail, double value);

}  // namespace zelvo
