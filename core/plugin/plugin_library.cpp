// The body of the shared library's only export.
#include "core/plugin/plugin_export.h"

void ZelvoCorePluginCApiRegisterWithRegistrar(zelvo::engine::PluginRegistrar* registrar) {
    if (registrar == nullptr)
        return;
    zelvo::PluginSetup setup;
    setup.makeWindow = zelvo::defaultSessionWindowFactory();
    zelvo::registerCorePlugin(*registrar, std::move(setup));
}
