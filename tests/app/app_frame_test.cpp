// The title bar's secondary press asks the window manager for its own window
// menu: the client message window managers take from drawn title bars, sent
// to the root window. A second X connection listening on the root sees it.
#include "app/shared/app_frame.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/window_system.h"

namespace zelvo::app {
namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// A client of the X server that watches the root window's substructure.
class RootWatcher {
  public:
    RootWatcher() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        const char* name = "_GTK_SHOW_WINDOW_MENU";
        const auto cookie =
            xcb_intern_atom(connection_.get(), 0, static_cast<uint16_t>(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_.get(), cookie, nullptr), &std::free);
        showMenu_ = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    bool ok() const { return !xcb_connection_has_error(connection_.get()); }

    // The next window-menu request, waiting up to `limitMs`.
    std::optional<xcb_client_message_event_t> nextMenuRequest(int limitMs) {
        const QDeadlineTimer limit(limitMs);
        while (!limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                       &std::free);
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == showMenu_)
                    return *message;
            }
        }
        return std::nullopt;
    }

  private:
    std::unique_ptr<xcb_connection_t, XcbDisconnect> connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t showMenu_ = XCB_ATOM_NONE;
};

TEST(TitleBar, SecondaryPressAsksTheWindowManagerForItsWindowMenu) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the window menu is asked for over X11";
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(400, 200);
    auto* bar = new TitleBar(&window, &window);
    bar->setGeometry(0, 0, 400, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RootWatcher watcher;
    ASSERT_TRUE(watcher.ok());

    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(120, 20));
    const auto request = watcher.nextMenuRequest(5000);
    ASSERT_TRUE(request.has_value());
    const QPoint root = bar->mapToGlobal(QPoint(120, 20)) * window.devicePixelRatio();
    EXPECT_EQ(request->window, static_cast<xcb_window_t>(window.winId()));
    EXPECT_EQ(request->format, 32);
    EXPECT_EQ(request->data.data32[1], static_cast<uint32_t>(root.x()));
    EXPECT_EQ(request->data.data32[2], static_cast<uint32_t>(root.y()));
    QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(120, 20));

    // A double click maximizes; it asks for no menu.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(120, 20));
    EXPECT_FALSE(watcher.nextMenuRequest(300).has_value());
    EXPECT_FALSE(window_system::showSystemWindowMenu(nullptr, {}));
}

}  // namespace
}  // namespace zelvo::app
