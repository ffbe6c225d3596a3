#pragma once

#include <QLoggingCategory>

#include "core/platform/soft_assert.h"

namespace zelvo {

// The log of the session layer: mirror sessions, their connection attempts and the video pipeline
// (FFmpeg's own log included).
Q_DECLARE_LOGGING_CATEGORY(lcSession)

}  // namespace zelvo
