#include "core/plugin/method_dispatcher.h"

#include "contract/requests.h"
#include "contract/wire_names.h"
#include "core/platform/user_folders.h"
#include "core/plugin/argument_readers.h"
#include "core/plugin/common_settings.h"
#include "core/plugin/core_folders.h"
#include "core/plugin/info_worker.h"
#include "core/plugin/main_thread_queue.h"
#include "core/plugin/session_map.h"
#include "core/plugin/video_info.h"
#include "core/window/pickers.h"

namespace zelvo {

using contract::CallFailure;
using engine::EncodableMap;
using engine::MethodCall;

namespace {

const AdbDevice* findDevice(const DeviceList& devices, const std::string& serial) {
    const AdbDevice* found = nullptr;
    for (const AdbDevice& device : devices) {
        if (device.serial == serial)
            found = &device;  // a serial listed twice: the last entry wins
    }
    return found;
}

contract::VideoInfoAnswer videoInfoAnswer(VideoInfo info) {
    return {info.durationMs,     info.width,           info.height,
            info.thumbnailWidth, info.thumbnailHeight, std::move(info.thumbnail)};
}

}  // namespace

contract::PhoneServerStatus phoneServerStatus(const server::ServerFile& file) {
    return {file.path, file.usable(),
            file.problem ? std::string(server::describe(*file.problem)) : std::string()};
}

void answerFailure(engine::MethodResult& result, CallFailure failure) {
    const contract::WireError error = contract::wireError(failure);
    result.error(error.code, error.message);
}

MethodDispatcher::MethodDispatcher(SessionMap& sessions, const DeviceList& devices,
                                   CommonSettings& settings, InfoWorker& worker,
                                   MainThreadQueue& queue, DispatcherHooks hooks)
    : sessions_(sessions),
      devices_(devices),
      settings_(settings),
      worker_(worker),
      queue_(queue),
      hooks_(std::move(hooks)) {
}

void MethodDispatcher::handle(const MethodCall& call, Result result) {
    const Arguments& arguments = call.arguments;
    if (arguments.getIf<EncodableMap>() == nullptr) {
        answerFailure(*result, CallFailure::notAMap);
        return;
    }
    if (handleGeneral(call.method, arguments, result))
        return;
    // Every other name needs a serial, even one no method has.
    if (const auto phone = contract::PhoneRequest::fromValue(arguments); !phone) {
        answerFailure(*result, phone.error());
        return;
    }
    if (!handlePhone(call.method, arguments, result))
        result->notImplemented();
}

bool MethodDispatcher::handleGeneral(const std::string& method, const Arguments& arguments,
                                     Result& result) {
    if (method == contract::method::kFolders) {
        answerFolders(std::move(result));
    } else if (method == contract::method::kVideoInfo) {
        answerVideoInfo(arguments, std::move(result));
    } else if (method == contract::method::kCommonSettings) {
        setCommonSettings(arguments, std::move(result));
    } else if (method == contract::method::kQuit) {
        result->success();
        hooks_.quit();
    } else if (method == contract::method::kPickFolder) {
        result->success(pickFolder(hooks_.mainWindow()));
    } else if (method == contract::method::kPickApks) {
        result->success(contract::pathListValue(pickApks(hooks_.mainWindow())));
    } else if (method == contract::method::kPhoneServer) {
        result->success(phoneServerStatus(server::findServerFile()).toValue());
    } else if (method == contract::method::kInstallPhoneServer) {
        const auto request = contract::InstallServerRequest::fromValue(arguments);
        if (!request)
            answerFailure(*result, request.error());
        else
            result->success(hooks_.installServer(request->path).toValue());
    } else if (method == contract::method::kTray) {
        const auto tray = contract::TrayRequest::fromValue(arguments);
        hooks_.setTray(tray.shown, tray.registerAtLogin);
        result->success();
    } else {
        return false;
    }
    return true;
}

// handle() has checked the serial, the only key these requests need.
bool MethodDispatcher::handlePhone(const std::string& method, const Arguments& arguments,
                                   Result& result) {
    if (method == contract::method::kOpen) {
        open(arguments, std::move(result));
        return true;
    }
    if (method == contract::method::kClose) {
        sessions_.close(contract::PhoneRequest::fromValue(arguments)->serial);
    } else if (method == contract::method::kNotice) {
        const auto notice = contract::NoticeRequest::fromValue(arguments);
        MirrorSession* session = sessions_.find(notice->serial);
        if (session != nullptr && notice->text)
            session->showNotice(*notice->text);
    } else if (method == contract::method::kRecord) {
        const auto request = contract::RecordRequest::fromValue(arguments);
        if (MirrorSession* session = sessions_.find(request->serial))
            session->record(request->start);
    } else if (method == contract::method::kScreenshot) {
        // The outcome reaches the UI as a notice and, when saved, an event.
        MirrorSession* session =
            sessions_.find(contract::PhoneRequest::fromValue(arguments)->serial);
        if (session != nullptr)
            session->takeScreenshot();
    } else if (method == contract::method::kLiveOptions) {
        const auto options = contract::LiveOptionsRequest::fromValue(arguments);
        sessions_.changeOptions(options->serial, options->live);
    } else {
        return false;
    }
    result->success();
    return true;
}

void MethodDispatcher::answerFolders(Result result) {
    const CoreFolders folders = coreFolders();
    result->success(
        contract::UserFolders{folders.videos, folders.pictures, folders.downloads}.toValue());
}

void MethodDispatcher::answerVideoInfo(const Arguments& arguments, Result result) {
    auto request = contract::VideoInfoRequest::fromValue(arguments);
    if (!request) {
        answerFailure(*result, request.error());
        return;
    }
    // The result travels with the task; a task dropped because the plug-in is
    // ending takes its unanswered result with it.
    std::shared_ptr<engine::MethodResult> pending(std::move(result));
    worker_.queue([path = std::move(request->path), pending, &queue = queue_] {
        auto info = std::make_shared<VideoInfo>(readVideoInfo(path));
        queue.post(
            [info, pending] { pending->success(videoInfoAnswer(std::move(*info)).toValue()); });
    });
}

void MethodDispatcher::setCommonSettings(const Arguments& arguments, Result result) {
    const auto request = contract::CommonSettingsRequest::fromValue(arguments);
    settings_.update(request);
    sessions_.refreshWindows(settings_.snapshot().shortcuts);
    sessions_.setRecordingSettings({request.recordingsFolder, request.mkv});
    result->success(platform::recordingsFolderInEffect(request.recordingsFolder));
}

void MethodDispatcher::open(const Arguments& arguments, Result result) {
    const auto request = contract::OpenMirrorRequest::fromValue(arguments);
    const std::string& serial = request->serial;
    if (sessions_.contains(serial)) {
        sessions_.bringForward(serial);
        result->success();
        return;
    }
    const AdbDevice* device = findDevice(devices_, serial);
    if (device == nullptr || device->state != "device") {
        answerFailure(*result, CallFailure::phoneNotReady);
        return;
    }
    std::string title = request->title.value_or(device->model);
    if (title.empty())
        title = serial;
    sessions_.open(serial, title, sessionOptions(*request), settings_.snapshot().shortcuts);
    result->success();
}

}  // namespace zelvo
