#include "core/platform/soft_assert.h"

#include <QCoreApplication>
#include <QThread>

namespace zelvo::platform {

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace zelvo::platform
