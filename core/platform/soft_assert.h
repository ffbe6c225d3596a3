#pragma once

#include <QLoggingCategory>

namespace zelvo::platform {

// True on the thread that runs the Qt application's event loop; also true
// while no application exists (nothing else could be the GUI thread then).
bool onGuiThread();

}  // namespace zelvo::platform

// Checks for programming errors that must not take the program down. A
// failed check logs a warning with the place in the given category and the
// program goes on; the tests turn every warning into a failure, so a broken
// promise still shows there.
#define ZELVO_SOFT_FAIL(category, what) \
    qCWarning(category, "soft assertion failed at %s:%d: %s", __FILE__, __LINE__, what)

#define ZELVO_SOFT_ASSERT(category, condition)     \
    do {                                           \
        if (!(condition))                          \
            ZELVO_SOFT_FAIL(category, #condition); \
    } while (false)

// For the classes whose comment says "GUI thread only".
#define ZELVO_ASSERT_GUI_THREAD(category) \
    ZELVO_SOFT_ASSERT(category, ::zelvo::platform::onGuiThread())
