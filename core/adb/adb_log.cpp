#include "core/adb/adb_log.h"

namespace zelvo {

Q_LOGGING_CATEGORY(lcAdb, "zelvo.adb")

}  // namespace zelvo
