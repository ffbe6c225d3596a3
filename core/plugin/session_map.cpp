#include "core/plugin/session_map.h"

#include <QCoreApplication>
#include <QWidget>

#include "core/plugin/plugin_log.h"
#include "core/window/window_messages.h"

namespace zelvo {
namespace {

void postToWindow(MirrorSession& session, WindowMessage message, int64_t wParam = 0) {
    SessionWindow* window = session.window();
    if (window != nullptr && window->messageTarget() != nullptr) {
        QCoreApplication::postEvent(window->messageTarget(),
                                    new WindowMessageEvent(message, wParam, 0));
    }
}

// The top-level widget behind a session window, when it is a widget.
QWidget* topLevelWidget(MirrorSession& session) {
    SessionWindow* window = session.window();
    auto* widget = window != nullptr ? qobject_cast<QWidget*>(window->messageTarget()) : nullptr;
    return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

SessionMap::SessionMap(SessionWindowFactory makeWindow, SessionEventCallback report)
    : makeWindow_(std::move(makeWindow)), report_(std::move(report)) {
}

SessionMap::~SessionMap() {
    clear();
}

MirrorSession* SessionMap::find(const std::string& serial) {
    const auto it = sessions_.find(serial);
    return it != sessions_.end() ? it->second.session.get() : nullptr;
}

void SessionMap::open(const std::string& serial, const std::string& title,
                      const SessionOptions& options, const ShortcutCodes& shortcuts) {
    ZELVO_ASSERT_GUI_THREAD(lcPlugin);
    auto session = std::make_unique<MirrorSession>(serial, title, options, report_, makeWindow_);
    session->setShortcuts(shortcuts);
    sessions_.insert_or_assign(serial, Entry{std::move(session), options.live});
}

void SessionMap::bringForward(const std::string& serial) {
    MirrorSession* session = find(serial);
    if (session == nullptr)
        return;
    if (QWidget* widget = topLevelWidget(*session)) {
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->show();
        widget->raise();
        widget->activateWindow();
    } else if (SessionWindow* window = session->window()) {
        window->showWindow();
    }
}

void SessionMap::close(const std::string& serial) {
    MirrorSession* session = find(serial);
    if (session == nullptr)
        return;
    // A phone window closes the way the user closes it (it hides and stops
    // its session); the stop below covers a session without a window.
    if (QWidget* widget = topLevelWidget(*session))
        QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    session->requestStop();
}

void SessionMap::remove(const std::string& serial) {
    ZELVO_ASSERT_GUI_THREAD(lcPlugin);
    // Out of the map first: destroying joins the session's threads.
    auto node = sessions_.extract(serial);
    node = {};
}

void SessionMap::clear() {
    while (!sessions_.empty())
        remove(sessions_.begin()->first);
}

void SessionMap::updatePresence(const DeviceList& devices) {
    for (auto& [serial, entry] : sessions_) {
        bool present = false;
        for (const AdbDevice& device : devices) {
            present = present || (device.serial == serial && device.state == "device");
        }
        entry.session->setPresent(present);
    }
}

void SessionMap::changeOptions(const std::string& serial, const LiveOptions& options) {
    const auto it = sessions_.find(serial);
    if (it == sessions_.end())
        return;
    Entry& entry = it->second;
    if (options.encima != entry.options.encima)
        postToWindow(*entry.session, WindowMessage::Topmost, options.encima ? 1 : 0);
    entry.session->setLiveOptions(options);
    entry.options = options;
}

void SessionMap::refreshWindows(const ShortcutCodes& shortcuts) {
    for (auto& [serial, entry] : sessions_) {
        entry.session->setShortcuts(shortcuts);
        postToWindow(*entry.session, WindowMessage::Refresh);
    }
}

}  // namespace zelvo
