#pragma once

#include <chrono>
#include <string>

namespace zelvo {

// What the window remembers about texts it put on the phone's clipboard, so
// neither direction of clipboard sync echoes them back. Owned by the window,
// used on the GUI thread only.
struct ClipboardMemory {
    // The last text known to be on both clipboards.
    std::string lastSynced;
    // The last character typed through the phone's clipboard; the phone
    // reports it back, which must not reach the PC before the guard passes.
    std::string lastInjected;
    std::chrono::steady_clock::time_point injectionGuardUntil{};
};

}  // namespace zelvo
