#include "core/session/tweaks/touches_toggle.h"

#include <string>

namespace zelvo {

bool TouchesToggle::toggle(std::atomic<bool>& shown) {
    if (busy_.exchange(true))
        return false;
    const bool now = !shown.load();
    shown = now;
    changed_(now);
    worker_.start("zelvo-touches", [this, now](const platform::StopToken&) {
        adb_(std::string("settings put system show_touches ") + (now ? "1" : "0"));
        busy_ = false;
    });
    return true;
}

}  // namespace zelvo
