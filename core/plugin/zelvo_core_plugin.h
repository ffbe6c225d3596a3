#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "contract/events.h"
#include "core/adb/device_list.h"
#include "core/adb/device_tracker.h"
#include "core/plugin/common_settings.h"
#include "core/plugin/info_worker.h"
#include "core/plugin/instance_server.h"
#include "core/plugin/main_thread_queue.h"
#include "core/plugin/method_dispatcher.h"
#include "core/plugin/session_map.h"
#include "core/session/session_report.h"
#include "core/session/session_window.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace zelvo {

class TrayIcon;

// How the plug-in is put together; the defaults are the real program's.
struct PluginSetup {
    // Makes the window of each new mirror.
    SessionWindowFactory makeWindow;
    // Device lists from the adb server; off, lists come only through
    // postDeviceList().
    bool trackDevices = true;
    // Where "bandeja" points the autostart entry; empty: the running program.
    QString programPath;
    // Whether the desktop has a tray now; empty: Qt's own check.
    std::function<bool()> trayAvailable;
};

// The native core as the UI sees it: the method channel "zelvo_core/metodos",
// the event channel "zelvo_core/eventos", the open mirrors, the last device
// list, the tray icon, the info worker and the device tracker. Lives on the
// GUI thread from registration to the registrar's end; other threads reach it
// only through its MainThreadQueue.
class ZelvoCorePlugin : public engine::Plugin {
  public:
    ZelvoCorePlugin(engine::PluginRegistrar& registrar, PluginSetup setup);
    // Stops every producer of tasks (worker, tracker, sessions) before the
    // queue goes; see the body for the order.
    ~ZelvoCorePlugin() override;
    ZelvoCorePlugin(const ZelvoCorePlugin&) = delete;
    ZelvoCorePlugin& operator=(const ZelvoCorePlugin&) = delete;

    // GUI thread, when the display went away and the program is about to
    // end: closes the mirrors and stops the threads.
    void closeForExit();

    // Any thread: the tracker's hand-off, open to tests that feed lists.
    void postDeviceList(DeviceList devices);
    // Any thread: every session reports through this.
    void postSessionReport(std::string serial, SessionReport report);

    // GUI thread: state, for whoever checks it.
    bool trayShown() const;
    bool quitting() const { return quitting_; }
    std::size_t sessionCount() const { return sessions_.size(); }
    CommonSettingsValues settings() const { return settings_.snapshot(); }

  private:
    // Stops everything that produces events: the event sink, the info worker,
    // the device tracker and every mirror (each joins its threads).
    void stopProducers();

    void handleDeviceList(DeviceList devices);
    void routeSessionReport(const std::string& serial, const SessionReport& report);
    void sendEvent(const contract::Event& event);
    contract::PhoneServerStatus installServer(const std::string& path);
    void setTray(bool activo, bool registrar);
    void requestQuit();
    bool interceptClose();
    void showWindowWithoutTray();
    std::optional<engine::MethodError> listen(std::unique_ptr<engine::EventSink> sink);

    engine::PluginRegistrar& registrar_;
    const QString programPath_;
    MainThreadQueue queue_;
    InstanceServer instanceServer_;
    std::unique_ptr<TrayIcon> tray_;
    bool quitting_ = false;
    int closeHandlerId_ = -1;

    DeviceList devices_;
    CommonSettings settings_;
    SessionMap sessions_;
    InfoWorker worker_;
    MethodDispatcher dispatcher_;
    engine::MethodChannel methods_;
    engine::EventChannel events_;
    std::unique_ptr<engine::EventSink> sink_;
    std::unique_ptr<DeviceTracker> tracker_;
};

}  // namespace zelvo
