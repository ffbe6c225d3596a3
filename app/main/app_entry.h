#pragma once

#include <QStringList>

class QWidget;

namespace zelvo::engine {
class BinaryMessenger;
}

namespace zelvo::app {

// Runs the UI application inside the host's main window: it talks to the
// native core through `messenger` ("zelvo_core/metodos", "zelvo_core/eventos"),
// decides when the window shows, and returns when the program ends, with the
// exit code of its event loop. `arguments` are the program's arguments after
// its own name ("--bandeja" when started at login).
int run(QWidget& mainWindow, engine::BinaryMessenger& messenger, const QStringList& arguments);

}  // namespace zelvo::app
