#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/services/app_failure.h"
#include "contract/events.h"
#include "contract/requests.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

namespace zelvo::engine {
class MethodChannel;
class EventChannel;
}  // namespace zelvo::engine

namespace zelvo::app {

// The UI side of the bridge to the native core: one call on the method
// channel per operation, each with the channel contract's typed arguments
// (contract/requests.h shows every method with an example), and the events
// of the event channel as the signal `eventArrived` (read with
// contract::eventFromValue). Awaited calls give their failure as a value;
// calls that are not awaited log theirs. Must go before the messenger's hub.
class ZelvoCore : public QObject {
    Q_OBJECT
  public:
    explicit ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent = nullptr);
    ~ZelvoCore() override;

    QCoro::Task<AppResult<void>> open(contract::OpenMirrorRequest request);
    void close(const QString& serial);
    void record(const QString& serial, bool activo);
    void takeScreenshot(const QString& serial);
    void notice(const QString& serial, const QString& text);
    void options(const QString& serial, const contract::LiveOptions& options);
    QCoro::Task<AppResult<void>> bandeja(bool activo, bool registrar);
    // The recordings folder in effect.
    QCoro::Task<AppResult<QString>> settings(QString folder, bool mkv, QList<int> shortcuts);
    QCoro::Task<AppResult<QString>> videosFolder();
    QCoro::Task<AppResult<QString>> downloadsFolder();
    // A recording's length, video size and thumbnail, read by the core.
    QCoro::Task<AppResult<contract::VideoInfoAnswer>> videoInfo(QString path);
    QCoro::Task<AppResult<QString>> pickFolder();
    QCoro::Task<AppResult<QStringList>> pickApk();
    // The phone-side server file in use, checked now.
    QCoro::Task<AppResult<contract::PhoneServerStatus>> phoneServer();
    // Checks and installs the chosen file: the server now in use, or the
    // chosen file with why it was refused ("listo" false).
    QCoro::Task<AppResult<contract::PhoneServerStatus>> installPhoneServer(QString path);
    void quit();

    // Starts the event stream (once; later calls do nothing).
    void listen();

    // A map with UTF-8 keys: strings as QString, numbers as double or
    // qint64, lists as QVariantList, maps as QVariantMap (for the event log).
    static QVariantMap map(const engine::EncodableValue& value);

    // The answer of a call, or why there is none. (A Result holding an
    // EncodableValue trips g++ 12's maybe-uninitialized check.)
    struct Answer {
        engine::EncodableValue value;
        std::optional<AppFailure> failure;
    };

  signals:
    void eventArrived(const zelvo::engine::EncodableValue& event);

  private:
    QCoro::Task<Answer> invoke(const char* method, engine::EncodableValue args);
    void withoutWaiting(const char* method, engine::EncodableValue args);

    std::unique_ptr<engine::MethodChannel> methods_;
    std::unique_ptr<engine::EventChannel> events_;
    bool listening_ = false;
};

}  // namespace zelvo::app
