#include "core/platform/display_loss.h"

#include <atomic>

#include "core/platform/platform_log.h"

// Last: Xlib's macros (Status, Bool) clash with Qt's headers.
#include <X11/Xlib.h>

namespace zelvo::platform {
namespace {

std::atomic<bool> lost{false};

// Xlib calls this first; returning lets it go on to the exit handler below.
int onIoError(Display*) {
    markDisplayLost();
    return 0;
}

// Returning instead of exiting: Xlib marks the display dead and every later
// call on it returns at once. The GUI thread's toolkit ends the program on
// its own broken connection, through the orderly exit path.
void onIoErrorExit(Display*, void*) {
}

}  // namespace

void watchDisplay(void* xlibDisplay) {
    if (xlibDisplay == nullptr)
        return;
    XSetIOErrorHandler(onIoError);
    XSetIOErrorExitHandler(static_cast<Display*>(xlibDisplay), onIoErrorExit, nullptr);
}

bool displayLost() {
    return lost.load(std::memory_order_acquire);
}

void markDisplayLost() {
    if (!lost.exchange(true, std::memory_order_acq_rel))
        qCWarning(lcPlatform) << "the connection to the X display broke; the mirrors close";
}

}  // namespace zelvo::platform
