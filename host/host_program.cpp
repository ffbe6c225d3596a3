#include "host/host_program.h"

#include <memory>

#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"
#include "host/main_window.h"

namespace zelvo::host {

int runProgram(const QStringList& arguments, const AppEntry& app,
               const CoreRegistration& registerCore) {
    MainWindow window;
    engine::MessengerHub hub;
    auto registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &window);
    registerCore(*registrar);
    const int code = app(window, hub.uiSide(), arguments);
    // The core stops its threads, closes the mirrors and leaves the tray
    // while the messenger and the window still exist.
    registrar.reset();
    return code;
}

QStringList startArguments(const QStringList& commandLine) {
    return commandLine.mid(1);
}

}  // namespace zelvo::host
