#pragma once

#include <QLoggingCategory>

#include "core/platform/soft_assert.h"

namespace zelvo {

// The log of the adb layer: adb server, device tracking and adb commands.
Q_DECLARE_LOGGING_CATEGORY(lcAdb)

}  // namespace zelvo
