#include "core/platform/display_loss.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/platform/platform_log.h"

// Last: Xlib's macros (Status, Bool) clash with Qt's headers.
#include <X11/Xlib.h>

namespace zelvo::platform {
namespace {

std::atomic<bool> lost{false};

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Xlib calls this first; returning lets it go on to the exit handler below.
// Another thread (a mirror drawing with OpenGL) does not return: the OpenGL
// library would go on with what the dead display failed to give it. It
// waits there until the GUI thread has closed the mirrors and ended the
// program.
int onIoError(Display*) {
    markDisplayLost();
    if (!onGuiThread()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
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
