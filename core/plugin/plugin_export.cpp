#include "core/plugin/plugin_export.h"

#include "core/window/phone_session_window.h"

namespace zelvo {

void registerCorePlugin(engine::PluginRegistrar& registrar, PluginSetup setup) {
    registrar.addPlugin(std::make_unique<ZelvoCorePlugin>(registrar, std::move(setup)));
}

SessionWindowFactory defaultSessionWindowFactory() {
    return phoneWindowFactory();
}

}  // namespace zelvo
