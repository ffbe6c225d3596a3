#include "engine/window_system.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zelvo::window_system {
namespace {

// The X input extension's id of the virtual core pointer, which the window
// manager takes the menu's pointer grab on.
constexpr uint32_t kCorePointer = 2;

xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether the window manager lists `atom` among what it supports.
bool managerSupports(xcb_connection_t* connection, xcb_atom_t atom) {
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, rootWindow(connection), supported, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || atom == XCB_ATOM_NONE)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// Sends a window-manager request about `window` to the root window, where
// managers listen for them.
void sendToManager(xcb_connection_t* connection, const QWindow& window, xcb_atom_t type,
                   const uint32_t (&data)[5]) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = type;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    // The press holds an implicit pointer grab, which would keep the manager
    // from taking the pointer.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_send_event(connection, 0, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool startSystemMoveFrom(QWindow& window, QPoint pressedAt) {
    // The compositor moves from the pointer's current place; the few pixels
    // the drag travelled before the move are not worth more.
    if (isWayland())
        return window.startSystemMove();
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return false;
    const xcb_atom_t moveResize = internAtom(connection, "_NET_WM_MOVERESIZE");
    if (!managerSupports(connection, moveResize))
        return false;
    constexpr uint32_t kMove = 8;         // _NET_WM_MOVERESIZE_MOVE
    constexpr uint32_t kFromProgram = 1;  // a normal application asks
    constexpr uint32_t kPrimaryButton = 1;
    const QPoint at = pressedAt * window.devicePixelRatio();
    sendToManager(connection, window, moveResize,
                  {static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()), kMove,
                   kPrimaryButton, kFromProgram});
    return true;
}

bool showSystemWindowMenu(QWindow* window, QPoint globalPosition) {
    xcb_connection_t* connection = x11Connection();
    if (window == nullptr || connection == nullptr)
        return false;
    const xcb_atom_t showMenu = internAtom(connection, "_GTK_SHOW_WINDOW_MENU");
    if (showMenu == XCB_ATOM_NONE)
        return false;
    const QPoint at = globalPosition * window->devicePixelRatio();
    sendToManager(
        connection, *window, showMenu,
        {kCorePointer, static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()), 0, 0});
    return true;
}

bool managerDoesFullScreen() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return true;  // other window systems do it themselves
    return managerSupports(connection, internAtom(connection, "_NET_WM_STATE_FULLSCREEN"));
}

void keepPixelsOnExpose(QWindow& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    // Value order follows the attribute bits: back pixel, then backing store.
    const uint32_t values[] = {0x000000, XCB_BACKING_STORE_WHEN_MAPPED};
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.winId()),
                                 XCB_CW_BACK_PIXEL | XCB_CW_BACKING_STORE, values);
    xcb_flush(connection);
}

}  // namespace zelvo::window_system
