#pragma once

#include <QLoggingCategory>

#include "core/platform/soft_assert.h"

namespace zelvo {

// The log of the window layer: phone windows, tray icon and desktop pieces.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

}  // namespace zelvo
