#include "app/main/app_entry.h"

#include <QApplication>
#include <QWidget>

#include "engine/event_channel.h"

namespace zelvo::app {
namespace {

void bringForward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

bool isShowRequest(const engine::EncodableValue& event) {
    const auto* tipo = event.find("tipo");
    const auto* estado = event.find("estado");
    return tipo != nullptr && estado != nullptr && *tipo == engine::EncodableValue("app") &&
           *estado == engine::EncodableValue("mostrar");
}

}  // namespace

int run(QWidget& mainWindow, engine::BinaryMessenger& messenger, const QStringList& arguments) {
    mainWindow.setWindowTitle(QStringLiteral("Zelvo Mirror"));
    engine::EventChannel events(messenger, "zelvo_core/eventos");
    events.listen([&mainWindow](const engine::EncodableValue& event) {
        if (isShowRequest(event))
            bringForward(mainWindow);
    });
    // Started at login, the program waits in the tray until it is called.
    if (!arguments.contains(QStringLiteral("--bandeja")))
        bringForward(mainWindow);
    return QApplication::exec();
}

}  // namespace zelvo::app
