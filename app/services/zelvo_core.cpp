#include "app/services/zelvo_core.h"

#include "contract/call_failure.h"
#include "contract/wire_names.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace zelvo::app {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace method = contract::method;

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

QVariant variant(const EncodableValue& v) {
    if (const auto* b = v.getIf<bool>()) {
        return *b;
    }
    if (const auto* i = v.getIf<int32_t>()) {
        return *i;
    }
    if (const auto* l = v.getIf<int64_t>()) {
        return static_cast<qint64>(*l);
    }
    if (const auto* d = v.getIf<double>()) {
        return *d;
    }
    if (const auto* s = v.getIf<std::string>()) {
        return QString::fromStdString(*s);
    }
    if (const auto* bytes = v.getIf<std::vector<uint8_t>>()) {
        return QByteArray(reinterpret_cast<const char*>(bytes->data()),
                          static_cast<qsizetype>(bytes->size()));
    }
    if (const auto* list = v.getIf<EncodableList>()) {
        QVariantList out;
        for (const EncodableValue& e : *list) {
            out << variant(e);
        }
        return out;
    }
    if (v.getIf<EncodableMap>()) {
        return ZelvoCore::map(v);
    }
    return {};
}

// A failed call as the app knows it, logged with its channel code.
AppFailure callFailure(const char* method, const engine::ChannelError& error) {
    qCInfo(appLog) << method << "failed:" << error.code().c_str() << error.message().c_str();
    return contract::callFailureOf(error.code(), error.message()) ==
                   contract::CallFailure::phoneNotReady
               ? AppFailure::phoneNotReady
               : AppFailure::callFailed;
}

// The answer read by `read`, or invalidAnswer when it is not of the expected type.
template <typename Reader>
auto readAnswer(const ZelvoCore::Answer& answer, Reader read)
    -> AppResult<typename decltype(read(EncodableValue()))::value_type> {
    if (answer.failure) {
        return failure(*answer.failure);
    }
    auto readValue = read(answer.value);
    if (!readValue) {
        return failure(AppFailure::invalidAnswer);
    }
    return std::move(*readValue);
}

QCoro::Task<> ignore(const char* method, QCoro::Task<ZelvoCore::Answer> call) {
    if ((co_await std::move(call)).failure) {
        // Not awaited by design: the outcome shows up through events.
        qCWarning(appLog) << method << "was not carried out";
    }
}

}  // namespace

ZelvoCore::ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent)
    : QObject(parent),
      methods_(std::make_unique<engine::MethodChannel>(messenger, contract::kMethodChannel)),
      events_(std::make_unique<engine::EventChannel>(messenger, contract::kEventChannel)) {
}

ZelvoCore::~ZelvoCore() {
    if (listening_) {
        events_->cancel();
    }
}

QVariantMap ZelvoCore::map(const EncodableValue& value) {
    QVariantMap out;
    if (const auto* m = value.getIf<EncodableMap>()) {
        for (const auto& [key, v] : *m) {
            if (const auto* s = key.getIf<std::string>()) {
                out.insert(QString::fromStdString(*s), variant(v));
            }
        }
    }
    return out;
}

QCoro::Task<ZelvoCore::Answer> ZelvoCore::invoke(const char* method, EncodableValue args) {
    try {
        // Awaited on its own line: g++ 12 mishandles a co_await inside a braced list.
        EncodableValue value = co_await methods_->invoke(method, std::move(args));
        co_return Answer{std::move(value), std::nullopt};
    } catch (const engine::ChannelError& error) {
        co_return Answer{{}, callFailure(method, error)};
    }
}

void ZelvoCore::withoutWaiting(const char* method, EncodableValue args) {
    ignore(method, invoke(method, std::move(args)));
}

QCoro::Task<AppResult<void>> ZelvoCore::open(contract::OpenMirrorRequest request) {
    const auto r = co_await invoke(method::kOpen, request.toValue());
    co_return r.failure ? failure(*r.failure) : AppResult<void>();
}

void ZelvoCore::close(const QString& serial) {
    withoutWaiting(method::kClose, contract::PhoneRequest{text(serial)}.toValue());
}

void ZelvoCore::record(const QString& serial, bool activo) {
    withoutWaiting(method::kRecord, contract::RecordRequest{text(serial), activo}.toValue());
}

void ZelvoCore::takeScreenshot(const QString& serial) {
    withoutWaiting(method::kScreenshot, contract::PhoneRequest{text(serial)}.toValue());
}

void ZelvoCore::notice(const QString& serial, const QString& message) {
    withoutWaiting(method::kNotice, contract::NoticeRequest{text(serial), text(message)}.toValue());
}

void ZelvoCore::options(const QString& serial, const contract::LiveOptions& o) {
    withoutWaiting(method::kLiveOptions, contract::LiveOptionsRequest{text(serial), o}.toValue());
}

QCoro::Task<AppResult<void>> ZelvoCore::bandeja(bool activo, bool registrar) {
    // Named first: g++ 12 mishandles a braced temporary inside a co_await.
    EncodableValue request = contract::TrayRequest{activo, registrar}.toValue();
    const auto r = co_await invoke(method::kTray, std::move(request));
    co_return r.failure ? failure(*r.failure) : AppResult<void>();
}

QCoro::Task<AppResult<QString>> ZelvoCore::settings(QString folder, bool mkv,
                                                    QList<int> shortcuts) {
    const contract::CommonSettingsRequest request{
        text(folder), mkv, {shortcuts.begin(), shortcuts.end()}};
    const auto r = co_await invoke(method::kCommonSettings, request.toValue());
    co_return readAnswer(r, [](const EncodableValue& v) {
        const auto answered = contract::textAnswer(v);
        return answered ? std::optional(QString::fromStdString(*answered)) : std::nullopt;
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::videosFolder() {
    EncodableMap noArguments;  // named: g++ 12 destroys a braced temporary twice in a co_await
    const auto r = co_await invoke(method::kFolders, std::move(noArguments));
    co_return readAnswer(r, [](const EncodableValue& v) {
        return std::optional(QString::fromStdString(contract::UserFolders::fromValue(v).videos));
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::downloadsFolder() {
    EncodableMap noArguments;  // named: g++ 12 destroys a braced temporary twice in a co_await
    const auto r = co_await invoke(method::kFolders, std::move(noArguments));
    co_return readAnswer(r, [](const EncodableValue& v) {
        return std::optional(QString::fromStdString(contract::UserFolders::fromValue(v).downloads));
    });
}

QCoro::Task<AppResult<contract::VideoInfoAnswer>> ZelvoCore::videoInfo(QString path) {
    // Built first: g++ 12 destroys a braced temporary twice inside a co_await.
    EncodableValue request = contract::VideoInfoRequest{text(path)}.toValue();
    const auto r = co_await invoke(method::kVideoInfo, std::move(request));
    // The answer is required: anything but a map is a broken core.
    co_return readAnswer(r, [](const EncodableValue& v) {
        return v.getIf<engine::EncodableMap>()
                   ? std::optional(contract::VideoInfoAnswer::fromValue(v))
                   : std::nullopt;
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::pickFolder() {
    EncodableValue none = EncodableMap{};  // named: see bandeja
    const auto r = co_await invoke(method::kPickFolder, std::move(none));
    co_return readAnswer(r, [](const EncodableValue& v) {
        const auto folder = contract::textAnswer(v);
        return folder ? std::optional(QString::fromStdString(*folder)) : std::nullopt;
    });
}

namespace {

std::optional<contract::PhoneServerStatus> phoneServerAnswer(const EncodableValue& v) {
    return v.getIf<engine::EncodableMap>()
               ? std::optional(contract::PhoneServerStatus::fromValue(v))
               : std::nullopt;
}

}  // namespace

QCoro::Task<AppResult<contract::PhoneServerStatus>> ZelvoCore::phoneServer() {
    EncodableValue none = EncodableMap{};  // named: see bandeja
    const auto r = co_await invoke(method::kPhoneServer, std::move(none));
    co_return readAnswer(r, phoneServerAnswer);
}

QCoro::Task<AppResult<contract::PhoneServerStatus>> ZelvoCore::installPhoneServer(QString path) {
    EncodableValue request = contract::InstallServerRequest{text(path)}.toValue();
    const auto r = co_await invoke(method::kInstallPhoneServer, std::move(request));
    co_return readAnswer(r, phoneServerAnswer);
}

QCoro::Task<AppResult<QStringList>> ZelvoCore::pickApk() {
    EncodableValue none = EncodableMap{};  // named: see bandeja
    const auto r = co_await invoke(method::kPickApks, std::move(none));
    co_return readAnswer(r, [](const EncodableValue& v) -> std::optional<QStringList> {
        const auto paths = contract::pathListAnswer(v);
        if (!paths) {
            return std::nullopt;
        }
        QStringList out;
        for (const std::string& path : *paths) {
            out << QString::fromStdString(path);
        }
        return out;
    });
}

void ZelvoCore::quit() {
    withoutWaiting(method::kQuit, EncodableMap{});
}

void ZelvoCore::listen() {
    if (listening_) {
        return;
    }
    listening_ = true;
    events_->listen([this](const EncodableValue& e) { emit eventArrived(e); });
}

}  // namespace zelvo::app
