#include "core/window/window_log.h"

namespace zelvo {

Q_LOGGING_CATEGORY(lcWindow, "zelvo.window")

}  // namespace zelvo
