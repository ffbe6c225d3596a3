#include "core/platform/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zelvo::platform {

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
}

void WakeEvent::raise() const {
    const uint64_t one = 1;
    if (fd_)
        (void)!::write(fd_.get(), &one, sizeof one);
}

bool WakeEvent::take() const {
    uint64_t count = 0;
    return fd_ && ::read(fd_.get(), &count, sizeof count) == sizeof count && count > 0;
}

}  // namespace zelvo::platform
