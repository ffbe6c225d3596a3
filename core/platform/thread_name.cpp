#include "core/platform/thread_name.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zelvo::platform {

void setCurrentThreadName(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

void lowerCurrentThreadPriority() {
    // Failure leaves the thread at normal priority, which still works.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

}  // namespace zelvo::platform
