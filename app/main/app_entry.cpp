#include "app/main/app_entry.h"

#include <QApplication>
#include <QWidget>

#include "app/shell/zelvo_mirror_app.h"

namespace zelvo::app {

int run(QWidget& mainWindow, engine::BinaryMessenger& messenger, const QStringList& arguments) {
    // The app lives for the whole event loop: settings, the bridge to the
    // core, the phones service and the screens on the host's main window.
    const auto application = ZelvoMirrorApp::launch(mainWindow, messenger, arguments);
    application->enableUpdates(UpdateSource::fromBuild());
    return QApplication::exec();
}

}  // namespace zelvo::app
