#include "core/platform/unique_fd.h"

#include <unistd.h>

namespace zelvo::platform {

void UniqueFd::reset(int fd) {
    const int old = std::exchange(fd_, fd);
    if (old >= 0)
        ::close(old);
}

}  // namespace zelvo::platform
