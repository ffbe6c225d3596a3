#include "core/session/session_log.h"

namespace zelvo {

Q_LOGGING_CATEGORY(lcSession, "zelvo.session")

}  // namespace zelvo
