#include "core/plugin/plugin_log.h"

namespace zelvo {

Q_LOGGING_CATEGORY(lcPlugin, "zelvo.plugin")

}  // namespace zelvo
