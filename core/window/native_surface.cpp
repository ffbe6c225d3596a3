#include "core/window/native_surface.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

namespace zelvo {

void keepPixelsOnExpose(QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    // Value order follows the attribute bits: back pixel, then backing store.
    const uint32_t values[] = {0x000000, XCB_BACKING_STORE_WHEN_MAPPED};
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.winId()),
                                 XCB_CW_BACK_PIXEL | XCB_CW_BACKING_STORE, values);
    xcb_flush(connection);
}

}  // namespace zelvo
