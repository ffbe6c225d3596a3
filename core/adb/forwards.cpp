#include "core/adb/forwards.h"

#include <sstream>

namespace zelvo {

void cleanStaleForwards(const AdbCommandRunner& run) {
    std::istringstream words(run("", {"forward", "--list"}).valueOr(""));
    std::string serial, local, remote;
    while (words >> serial >> local >> remote) {
        if (remote.find(kOwnForwardMarker) != std::string::npos) {
            (void)run(serial, {"forward", "--remove", local});
        }
    }
}

}  // namespace zelvo
