#pragma once

#include <QLoggingCategory>

#include "core/platform/soft_assert.h"

namespace zelvo {

// The platform layer's log: process spawning, sockets, worker threads.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

}  // namespace zelvo
