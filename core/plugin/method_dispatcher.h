#pragma once

#include <functional>
#include <memory>

#include "contract/call_failure.h"
#include "contract/events.h"
#include "core/adb/device_list.h"
#include "core/session/phone_server_file.h"
#include "engine/method_channel.h"

class QWidget;

namespace zelvo {

class CommonSettings;
class InfoWorker;
class MainThreadQueue;
class SessionMap;

// What the methods reach beyond the sessions; the plug-in provides them.
struct DispatcherHooks {
    std::function<void()> quit;                                // "salir"
    std::function<void(bool activo, bool registrar)> setTray;  // "bandeja"
    std::function<QWidget*()> mainWindow;                      // owner of the pickers
    // "instalarServidor": checks and installs the chosen file.
    std::function<contract::PhoneServerStatus(const std::string& path)> installServer;
};

// What the channel says of a server file ("servidor", "instalarServidor").
contract::PhoneServerStatus phoneServerStatus(const server::ServerFile& file);

// Answers the calls on "zelvo_core/metodos" (GUI thread). Every call carries
// one map of arguments, read into the channel contract's typed requests
// (contract/requests.h, where each method is shown with an example); errors
// carry a code and a Spanish message (contract/call_failure.h), never details.
class MethodDispatcher {
  public:
    MethodDispatcher(SessionMap& sessions, const DeviceList& devices, CommonSettings& settings,
                     InfoWorker& worker, MainThreadQueue& queue, DispatcherHooks hooks);

    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);

  private:
    using Result = std::unique_ptr<engine::MethodResult>;
    using Arguments = engine::EncodableValue;

    // Methods without a serial; false when the name is none of them.
    bool handleGeneral(const std::string& method, const Arguments& arguments, Result& result);
    // Methods of one phone; false when the name is none of them.
    bool handlePhone(const std::string& method, const Arguments& arguments, Result& result);

    void answerFolders(Result result);
    void answerVideoInfo(const Arguments& arguments, Result result);
    void setCommonSettings(const Arguments& arguments, Result result);
    void open(const Arguments& arguments, Result result);

    SessionMap& sessions_;
    const DeviceList& devices_;
    CommonSettings& settings_;
    InfoWorker& worker_;
    MainThreadQueue& queue_;
    DispatcherHooks hooks_;
};

// Answers the failure as its error envelope.
void answerFailure(engine::MethodResult& result, contract::CallFailure failure);

}  // namespace zelvo
