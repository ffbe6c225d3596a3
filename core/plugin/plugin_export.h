#pragma once

#include "core/plugin/plugin_api.h"
#include "core/plugin/zelvo_core_plugin.h"

namespace zelvo {

// The same with a chosen setup (tests, and the export's own body).
void registerCorePlugin(engine::PluginRegistrar& registrar, PluginSetup setup);

// The window factory the real program uses for its mirrors.
SessionWindowFactory defaultSessionWindowFactory();

}  // namespace zelvo
