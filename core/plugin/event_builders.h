#pragma once

#include "contract/events.h"
#include "core/adb/device_list.h"

namespace zelvo {

// The events sent on "zelvo_core/eventos", as the channel contract's typed
// values (contract/events.h writes their maps).

// adb's list, in its order.
contract::DeviceListEvent deviceListEvent(const DeviceList& devices);

}  // namespace zelvo
