#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/binary_messenger.h"

namespace zelvo::engine {

// Anything the registrar keeps alive for the length of the run.
class Plugin {
  public:
    virtual ~Plugin() = default;
};

// What a native plug-in gets from the host: the native end of the messenger,
// the main window, the first say on the main window's close request, and a
// notice when the registrar goes away. GUI thread only.
//
// Destruction order: the close hook is detached, the destruction handlers run
// in the order they were added, then the owned plug-ins are freed, the last
// added first. The registrar must go before the messenger's hub.
class PluginRegistrar {
  public:
    // Returns true to consume the close request: the window stays open (the
    // handler may hide it instead).
    using CloseHandler = std::function<bool()>;

    PluginRegistrar(BinaryMessenger& messenger, QWidget* mainWindow);
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    BinaryMessenger& messenger() const { return messenger_; }
    // Null once the window is destroyed.
    QWidget* mainWindow() const { return mainWindow_; }

    void addPlugin(std::unique_ptr<Plugin> plugin);

    // Handlers are asked in the order they were added; the first that returns
    // true consumes the request. The id removes the handler again.
    int addCloseHandler(CloseHandler handler);
    void removeCloseHandler(int id);

    void addDestructionHandler(std::function<void()> handler);

  private:
    bool consumeCloseRequest();

    BinaryMessenger& messenger_;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<QObject> closeFilter_;
    std::map<int, CloseHandler> closeHandlers_;
    int nextCloseHandlerId_ = 1;
    std::vector<std::function<void()>> destructionHandlers_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace zelvo::engine
