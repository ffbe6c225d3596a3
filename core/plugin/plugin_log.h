#pragma once

#include <QLoggingCategory>

#include "core/platform/soft_assert.h"

namespace zelvo {

// The log of the plugin layer: the plug-in: channels, open mirrors, info worker.
Q_DECLARE_LOGGING_CATEGORY(lcPlugin)

}  // namespace zelvo
