#include "core/platform/platform_log.h"

namespace zelvo {

Q_LOGGING_CATEGORY(lcPlatform, "zelvo.platform")

}  // namespace zelvo
