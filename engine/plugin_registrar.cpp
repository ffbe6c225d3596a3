#include "engine/plugin_registrar.h"

#include <QCloseEvent>
#include <QObject>
#include <utility>

namespace zelvo::engine {

namespace {

// Sees the main window's QCloseEvent before the window does.
class CloseFilter : public QObject {
  public:
    explicit CloseFilter(std::function<bool()> consume) : consume_(std::move(consume)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && consume_()) {
            // Ignored, the request fails: QWidget::close() returns false.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool()> consume_;
};

}  // namespace

PluginRegistrar::PluginRegistrar(BinaryMessenger& messenger, QWidget* mainWindow)
    : messenger_(messenger), mainWindow_(mainWindow) {
    if (mainWindow != nullptr) {
        closeFilter_ = std::make_unique<CloseFilter>([this] { return consumeCloseRequest(); });
        mainWindow->installEventFilter(closeFilter_.get());
    }
}

PluginRegistrar::~PluginRegistrar() {
    // Destroying the filter also detaches it from the window.
    closeFilter_.reset();
    for (const auto& handler : destructionHandlers_) {
        handler();
    }
    while (!plugins_.empty()) {
        plugins_.pop_back();
    }
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
}

int PluginRegistrar::addCloseHandler(CloseHandler handler) {
    const int id = nextCloseHandlerId_++;
    closeHandlers_.emplace(id, std::move(handler));
    return id;
}

void PluginRegistrar::removeCloseHandler(int id) {
    closeHandlers_.erase(id);
}

void PluginRegistrar::addDestructionHandler(std::function<void()> handler) {
    destructionHandlers_.push_back(std::move(handler));
}

bool PluginRegistrar::consumeCloseRequest() {
    // A copy: a handler may add or remove handlers.
    const auto handlers = closeHandlers_;
    for (const auto& [id, handler] : handlers) {
        if (handler()) {
            return true;
        }
    }
    return false;
}

}  // namespace zelvo::engine
