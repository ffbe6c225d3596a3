#include "tests/app/fake_core.h"

#include <QMetaObject>
#include <QObject>

#include "app/services/zelvo_core.h"
#include "contract/call_failure.h"
#include "contract/requests.h"
#include "contract/wire_names.h"
#include "core/adb/device_tracker.h"

namespace zelvo::app::test {

using engine::EncodableValue;
namespace method = contract::method;

FakeCore::FakeCore(engine::BinaryMessenger& native)
    : methods_(native, contract::kMethodChannel),
      events_(native, contract::kEventChannel),
      context_(std::make_unique<QObject>()) {
    methods_.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            handle(call, std::move(result));
        });
    events_.setStreamHandler(
        {[this](const EncodableValue&,
                std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::MethodError> {
             sink_ = std::move(sink);
             send(lastList_);
             return std::nullopt;
         },
         [this](const EncodableValue&) -> std::optional<engine::MethodError> {
             sink_.reset();
             return std::nullopt;
         }});
}

FakeCore::~FakeCore() {
    if (tracker_) {
        tracker_->stop();
    }
}

void FakeCore::send(const contract::Event& event) {
    if (sink_) {
        sink_->success(contract::toValue(event));
    }
}

void FakeCore::session(const QString& serial, contract::SessionState state, const QString& detail) {
    if (state == contract::SessionState::closed) {
        openWindows_.removeAll(serial);
    }
    send(contract::SessionEvent{serial.toStdString(), state, detail.toStdString()});
}

void FakeCore::devices(const QList<QStringList>& list) {
    lastList_.devices.clear();
    for (const QStringList& d : list) {
        lastList_.devices.push_back(
            {d.value(0).toStdString(), d.value(1).toStdString(), d.value(2).toStdString()});
    }
    send(lastList_);
}

void FakeCore::followAdb() {
    QObject* ctx = context_.get();
    tracker_ = std::make_unique<DeviceTracker>([this, ctx](DeviceList list) {
        QList<QStringList> entry;
        for (const AdbDevice& d : list) {
            entry << QStringList{QString::fromStdString(d.serial), QString::fromStdString(d.state),
                                 QString::fromStdString(d.model)};
        }
        QMetaObject::invokeMethod(
            ctx,
            [this, entry]() mutable {
                if (!onlySerials.isEmpty()) {
                    entry.removeIf(
                        [this](const QStringList& d) { return !onlySerials.contains(d[0]); });
                }
                devices(entry);
            },
            Qt::QueuedConnection);
    });
    tracker_->start();
}

std::vector<FakeCore::Call> FakeCore::calls(const QString& method) const {
    std::vector<Call> out;
    for (const Call& l : calls_) {
        if (l.method == method) {
            out.push_back(l);
        }
    }
    return out;
}

void FakeCore::handle(const engine::MethodCall& call,
                      std::unique_ptr<engine::MethodResult> result) {
    calls_.push_back({QString::fromStdString(call.method), ZelvoCore::map(call.arguments)});
    const std::string& name = call.method;
    if (name == method::kCommonSettings) {
        result->success(effectiveFolder.toStdString());
    } else if (name == method::kOpen) {
        const std::string serial =
            contract::PhoneRequest::fromValue(call.arguments).valueOr({}).serial;
        bool ready = false;
        for (const contract::Device& d : lastList_.devices) {
            ready = ready || (d.serial == serial && d.state == "device");
        }
        const QString opened = QString::fromStdString(serial);
        if (openWindows_.contains(opened)) {
            result->success();
        } else if (!ready) {
            const contract::WireError error =
                contract::wireError(contract::CallFailure::phoneNotReady);
            result->error(error.code, error.message);
        } else {
            result->success();
            if (autoSessions) {
                openWindows_ << opened;
                session(opened, contract::SessionState::connecting);
                session(opened, contract::SessionState::connected, "Pixel Sim");
            }
        }
    } else if (name == method::kClose) {
        result->success();
        const QString serial = QString::fromStdString(
            contract::PhoneRequest::fromValue(call.arguments).valueOr({}).serial);
        if (openWindows_.contains(serial)) {
            session(serial, contract::SessionState::closed);
        }
    } else if (name == method::kVideoInfo) {
        const QString path = QString::fromStdString(
            contract::VideoInfoRequest::fromValue(call.arguments).valueOr({}).path);
        if (holdVideoInfo) {
            heldVideoInfo_.emplace_back(path, std::move(result));
        } else {
            answerVideoInfo(path, *result);
        }
    } else if (name == method::kPhoneServer || name == method::kInstallPhoneServer) {
        result->success(phoneServer.toValue());
    } else if (name == method::kPickFolder && pickedFolder) {
        result->success(pickedFolder->toStdString());
    } else if (name == method::kFolders && foldersFail) {
        result->error("fallo", "Sin carpetas");
    } else if (name == method::kFolders) {
        result->success(
            contract::UserFolders{"/tmp/videos", "/tmp/imagenes", downloadsFolder.toStdString()}
                .toValue());
    } else {
        result->success();
    }
}

void FakeCore::answerVideoInfo(const QString& path, engine::MethodResult& result) {
    if (videoInfoFails) {
        const contract::WireError error = contract::wireError(contract::CallFailure::missingPath);
        result.error(error.code, error.message);
        return;
    }
    const auto known = videoInfos.find(path);
    result.success(known != videoInfos.end() ? known->second.toValue()
                                             : contract::VideoInfoAnswer{}.toValue());
}

void FakeCore::releaseVideoInfo() {
    auto held = std::move(heldVideoInfo_);
    heldVideoInfo_.clear();
    for (auto& [path, result] : held) {
        answerVideoInfo(path, *result);
    }
}

}  // namespace zelvo::app::test
