#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "contract/events.h"
#include "contract/requests.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace zelvo {
class DeviceTracker;
}

namespace zelvo::app::test {

// Plays the native core on the native end of a messenger hub: answers the
// methods the UI calls, records them, and sends events. With `followAdb()` it
// streams the real adb server's device list as "dispositivos", and "abrir" /
// "cerrar" drive a session like the core does ("conectando", "conectado",
// "cerrado"). Names, keys and values come from the channel contract.
class FakeCore {
  public:
    struct Call {
        QString method;
        QVariantMap args;  // the wire map, for tests to check key by key
    };

    explicit FakeCore(engine::BinaryMessenger& native);
    ~FakeCore();

    void send(const contract::Event& event);
    void session(const QString& serial, contract::SessionState state, const QString& detail = {});
    void devices(const QList<QStringList>& list);  // {serial, state, model}
    void followAdb();

    std::vector<Call> calls(const QString& method) const;
    const std::vector<Call>& all() const { return calls_; }
    void forget() { calls_.clear(); }
    bool listening() const { return sink_ != nullptr; }
    // Answers the "infoVideo" calls held back while `holdVideoInfo` was set.
    void releaseVideoInfo();

    // Answers of the methods, changeable by tests.
    QString effectiveFolder = "/tmp/videos";
    bool autoSessions = true;
    // With followAdb: the serials passed on (all when empty). Other simulators
    // running on this machine may sit on the emulator ports adb scans.
    QStringList onlySerials;  // "abrir" reports "conectando" then "conectado"
    // "infoVideo" answers by path (zero fields for any other path); with
    // `holdVideoInfo` they wait for releaseVideoInfo(); `videoInfoFails`
    // answers with a channel error.
    std::map<QString, contract::VideoInfoAnswer> videoInfos;
    bool holdVideoInfo = false;
    // The answer of "servidor" and "instalarServidor": a usable server file.
    contract::PhoneServerStatus phoneServer{"/tmp/datos/zelvo-mirror/scrcpy-server", true, ""};
    // What "elegirCarpeta" answers ("" = cancelled); unset, it answers null.
    std::optional<QString> pickedFolder;
    bool videoInfoFails = false;
    // The downloads folder "carpetas" answers, or a channel error with `foldersFail`.
    QString downloadsFolder = "/tmp/descargas";
    bool foldersFail = false;

  private:
    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
    void answerVideoInfo(const QString& path, engine::MethodResult& result);

    engine::MethodChannel methods_;
    engine::EventChannel events_;
    std::unique_ptr<engine::EventSink> sink_;
    std::vector<Call> calls_;
    contract::DeviceListEvent lastList_;
    QStringList openWindows_;
    std::vector<std::pair<QString, std::unique_ptr<engine::MethodResult>>> heldVideoInfo_;
    std::unique_ptr<DeviceTracker> tracker_;
    std::unique_ptr<QObject> context_;
};

}  // namespace zelvo::app::test
