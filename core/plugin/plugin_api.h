#pragma once

namespace zelvo::engine {
class PluginRegistrar;
}

// The plug-in library's only export: the host calls it once, on the GUI
// thread, with the registrar it made for the core. The registrar owns the
// plug-in from then on and destroys it when it goes.
extern "C" __attribute__((visibility("default"))) void ZelvoCorePluginCApiRegisterWithRegistrar(
    zelvo::engine::PluginRegistrar* registrar);
