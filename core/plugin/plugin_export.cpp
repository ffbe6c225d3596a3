#include "core/plugin/plugin_export.h"

namespace zelvo {

void registerCorePlugin(engine::PluginRegistrar& registrar, PluginSetup setup) {
    registrar.addPlugin(std::make_unique<ZelvoCorePlugin>(registrar, std::move(setup)));
}

SessionWindowFactory defaultSessionWindowFactory() {
    // The phone window is not wired in yet: a mirror opened now has no window
    // and reports "error" with the reason until it is closed.
    return [](PhoneWindowHost&) -> std::unique_ptr<SessionWindow> { return nullptr; };
}

}  // namespace zelvo
