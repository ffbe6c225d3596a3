#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace zelvo::engine {
class BinaryMessenger;
class PluginRegistrar;
}  // namespace zelvo::engine

namespace zelvo::host {

// The UI application's entry (zelvo::app::run in the program).
using AppEntry = std::function<int(QWidget& mainWindow, engine::BinaryMessenger& messenger,
                                   const QStringList& arguments)>;
// Registers the native core with the registrar
// (ZelvoCorePluginCApiRegisterWithRegistrar in the program).
using CoreRegistration = std::function<void(engine::PluginRegistrar& registrar)>;

// Runs the program once it is the only instance: the main window, the
// messenger between UI and core, the core registered on it, then the UI
// application until the program ends. The core ends before the messenger and
// the window. Returns the UI application's exit code.
int runProgram(const QStringList& arguments, const AppEntry& app,
               const CoreRegistration& registerCore);

// The program's arguments after its own name.
QStringList startArguments(const QStringList& commandLine);

}  // namespace zelvo::host
