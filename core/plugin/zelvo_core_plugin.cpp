#include "core/plugin/zelvo_core_plugin.h"

#include <QGuiApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "contract/wire_names.h"
#include "core/adb/adb_runner.h"
#include "core/adb/forwards.h"
#include "core/platform/display_loss.h"
#include "core/plugin/event_builders.h"
#include "core/plugin/plugin_log.h"
#include "core/plugin/session_events.h"
#include "core/session/phone_server_file.h"
#include "core/session/video/ffmpeg_log.h"
#include "core/window/start_at_login.h"
#include "core/window/tray_icon.h"

namespace zelvo {
namespace {

// The plug-in alive now, for the display's end below.
std::atomic<ZelvoCorePlugin*> livePlugin{nullptr};
QtMessageHandler previousHandler = nullptr;

// Removes the forwards of this program's mirrors from the adb server (the
// program runs once per user, so every one of them is ours), waiting at most
// `limit` for adb.
void removeOwnForwardsWithin(std::chrono::seconds limit) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> removed = finished->get_future();
    std::thread([finished] {
        cleanStaleForwards([](std::string_view serial, const AdbCommand& command) {
            return runAdb(serial, command);
        });
        finished->set_value();
    }).detach();
    removed.wait_for(limit);
}

// The toolkit ends the process with exit(1) right after this warning, on the
// GUI thread, when its display connection breaks. Left to that exit, the
// mirror threads race the process's teardown, and the OpenGL library's own
// finaliser blocks on the dead display. So the mirrors close here first,
// while everything still stands (recordings are finished, the phones and adb
// are left clean), and the process ends at once with the toolkit's status.
void watchToolkitMessages(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    const bool displayGone =
        type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
    if (displayGone) {
        platform::markDisplayLost();
        // A mirror thread caught inside Xlib when the connection broke can
        // stay blocked on the dead display for good, and its session never
        // removes its forward: closing never waits longer than this for it,
        // and what such a session left in the adb server goes first.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            removeOwnForwardsWithin(std::chrono::seconds(3));
            std::_Exit(1);
        }).detach();
        if (ZelvoCorePlugin* plugin = livePlugin.exchange(nullptr))
            plugin->closeForExit();
        removeOwnForwardsWithin(std::chrono::seconds(3));
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
    if (displayGone) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

void watchTheDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr)
        platform::watchDisplay(x11->display());
    static std::once_flag installed;
    std::call_once(installed,
                   [] { previousHandler = qInstallMessageHandler(watchToolkitMessages); });
}

}  // namespace

ZelvoCorePlugin::ZelvoCorePlugin(engine::PluginRegistrar& registrar, PluginSetup setup)
    : registrar_(registrar),
      programPath_(setup.programPath.isEmpty() ? runningProgramPath() : setup.programPath),
      instanceServer_([this] { sendEvent(contract::ShowAppEvent{}); }),
      sessions_(std::move(setup.makeWindow),
                [this](const std::string& serial, SessionReport report) {
                    postSessionReport(serial, std::move(report));
                }),
      dispatcher_(
          sessions_, devices_, settings_, worker_, queue_,
          {.quit = [this] { requestQuit(); },
           .setTray = [this](bool activo, bool registerEntry) { setTray(activo, registerEntry); },
           .mainWindow = [this] { return registrar_.mainWindow(); },
           .installServer = [this](const std::string& path) { return installServer(path); }}),
      methods_(registrar.messenger(), contract::kMethodChannel),
      events_(registrar.messenger(), contract::kEventChannel) {
    // Sessions and the media info reader both use FFmpeg; its log joins ours.
    routeFfmpegLogToSession();
    instanceServer_.listen();
    tray_ = std::make_unique<TrayIcon>(
        [this] { sendEvent(contract::ShowAppEvent{}); }, [this] { requestQuit(); },
        [this] { showWindowWithoutTray(); }, std::move(setup.trayAvailable));
    closeHandlerId_ = registrar_.addCloseHandler([this] { return interceptClose(); });
    methods_.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            dispatcher_.handle(call, std::move(result));
        });
    events_.setStreamHandler({
        .onListen =
            [this](const engine::EncodableValue&, std::unique_ptr<engine::EventSink> sink) {
                return listen(std::move(sink));
            },
        .onCancel = [this](const engine::EncodableValue&) -> std::optional<engine::MethodError> {
            sink_.reset();
            return std::nullopt;
        },
    });
    if (setup.trackDevices) {
        tracker_ = std::make_unique<DeviceTracker>(
            [this](DeviceList devices) { postDeviceList(std::move(devices)); });
        tracker_->start();
    }
    watchTheDisplay();
    livePlugin = this;
}

void ZelvoCorePlugin::closeForExit() {
    qCWarning(lcPlugin) << "the display went away; closing" << sessions_.size()
                        << "mirror(s) before the program ends";
    // First what must not be lost, for every mirror: a mirror thread stuck on
    // the dead display would keep the ones after it from ending below.
    sessions_.stopAndFinishRecordings();
    stopProducers();
}

void ZelvoCorePlugin::stopProducers() {
    sink_.reset();
    worker_.stop();  // queued reads are dropped
    if (tracker_)
        tracker_->stop();
    sessions_.clear();  // each joins its threads; their last reports never run
}

ZelvoCorePlugin::~ZelvoCorePlugin() {
    ZelvoCorePlugin* self = this;
    livePlugin.compare_exchange_strong(self, nullptr);
    registrar_.removeCloseHandler(closeHandlerId_);
    stopProducers();
    tray_.reset();  // the icon leaves the tray
    methods_.setMethodCallHandler({});
    events_.setStreamHandler({});
}

void ZelvoCorePlugin::postDeviceList(DeviceList devices) {
    queue_.post(
        [this, devices = std::move(devices)]() mutable { handleDeviceList(std::move(devices)); });
}

void ZelvoCorePlugin::postSessionReport(std::string serial, SessionReport report) {
    queue_.post([this, serial = std::move(serial), report = std::move(report)] {
        routeSessionReport(serial, report);
    });
}

bool ZelvoCorePlugin::trayShown() const {
    return tray_->shown();
}

void ZelvoCorePlugin::handleDeviceList(DeviceList devices) {
    devices_ = std::move(devices);
    sessions_.updatePresence(devices_);
    sendEvent(deviceListEvent(devices_));
}

void ZelvoCorePlugin::routeSessionReport(const std::string& serial, const SessionReport& report) {
    // The session is gone before the UI hears of it, so an "abrir" that
    // follows the event makes a new one.
    if (endsSession(report))
        sessions_.remove(serial);
    if (const auto* choice = std::get_if<ServerFileChoice>(&report)) {
        const contract::PhoneServerStatus status = installServer(choice->path);
        MirrorSession* session = sessions_.find(serial);
        if (!status.usable && session != nullptr)
            session->serverFileRefused(status.detail);
        return;
    }
    if (const auto event = sessionEvent(serial, report))
        sendEvent(*event);
}

// Checks and copies the chosen file; once installed, every mirror waiting
// for a server tries again and the UI hears of the new file.
contract::PhoneServerStatus ZelvoCorePlugin::installServer(const std::string& path) {
    auto installed = server::installServerFile(path);
    if (!installed) {
        qCInfo(lcPlugin, "phone server file refused: %s", installed.error().c_str());
        return {path, false, installed.error()};
    }
    const contract::PhoneServerStatus status = phoneServerStatus(*installed);
    sessions_.serverFileInstalled();
    sendEvent(contract::PhoneServerEvent{status});
    return status;
}

void ZelvoCorePlugin::sendEvent(const contract::Event& event) {
    if (sink_)
        sink_->success(contract::toValue(event));
}

std::optional<engine::MethodError> ZelvoCorePlugin::listen(
    std::unique_ptr<engine::EventSink> sink) {
    sink_ = std::move(sink);
    // Every new listener starts with the current list (empty before the
    // first one arrives); other events sent before it listened are lost.
    handleDeviceList(DeviceList(devices_));
    return std::nullopt;
}

void ZelvoCorePlugin::setTray(bool activo, bool registrar) {
    if (activo != trayShown())
        tray_->setShown(activo);
    if (registrar)
        setStartAtLogin(activo, programPath_);
}

void ZelvoCorePlugin::requestQuit() {
    quitting_ = true;
    if (QWidget* window = registrar_.mainWindow())
        QMetaObject::invokeMethod(window->window(), &QWidget::close, Qt::QueuedConnection);
}

// The main window hides instead of closing only into a tray that exists.
bool ZelvoCorePlugin::interceptClose() {
    if (!tray_->usable() || quitting_)
        return false;
    if (QWidget* window = registrar_.mainWindow())
        window->window()->hide();
    return true;
}

// The tray is wanted but the desktop has none: a main window left hidden (a
// start with "--bandeja", or a tray that went away) shows minimised instead.
void ZelvoCorePlugin::showWindowWithoutTray() {
    QWidget* window = registrar_.mainWindow();
    if (window == nullptr || quitting_)
        return;
    QWidget* top = window->window();
    if (!top->isVisible())
        top->showMinimized();
}

}  // namespace zelvo
