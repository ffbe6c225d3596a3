// zelvo_mirror: one running program per user, the main window, the UI
// application and the native core.
#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main/app_entry.h"
#include "core/plugin/plugin_api.h"
#include "host/command_line.h"
#include "host/demo_phone.h"
#include "host/host_program.h"
#include "host/single_instance.h"
#include "host/termination_signals.h"

namespace {

// Until the main window exists, a fatal Qt failure (no display to open, no
// usable platform) means the window could not be created: exit code 1
// rather than an abort.
std::atomic<bool> starting{true};
QtMessageHandler defaultHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg && starting.load()) {
        std::fprintf(stderr, "zelvo_mirror: no se pudo crear la ventana principal: %s\n",
                     qPrintable(message));
        std::_Exit(1);
    }
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // "--version" and "--help" answer without a display.
    if (const auto text =
            zelvo::host::informationRequested(std::vector<std::string>(argv, argv + argc))) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    defaultHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvo Mirror"));
    QApplication::setApplicationVersion(QString::fromLatin1(zelvo::host::programVersion()));
    // The desktop entry's name: desktops match the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvo-mirror"));
    // Phone windows come and go; only the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    starting = false;

    zelvo::host::SingleInstance instance;
    if (!instance.acquire()) {
        zelvo::host::signalRunningInstance();
        return 0;
    }

    const QStringList arguments = zelvo::host::startArguments(QApplication::arguments());
    std::unique_ptr<zelvo::host::DemoPhone> demo;
    if (arguments.contains(QStringLiteral("--demo"))) {
        demo = std::make_unique<zelvo::host::DemoPhone>();
        if (!demo->start())
            std::fprintf(stderr, "zelvo_mirror: no se pudo iniciar el teléfono de demostración\n");
    }
    zelvo::host::TerminationSignals terminationSignals;
    return zelvo::host::runProgram(arguments, zelvo::app::run,
                                   [](zelvo::engine::PluginRegistrar& registrar) {
                                       ZelvoCorePluginCApiRegisterWithRegistrar(&registrar);
                                   });
}
