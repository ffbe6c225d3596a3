#include "core/platform/thread_name.h"

#include <pthread.h>

namespace zelvo::platform {

void setCurrentThreadName(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

}  // namespace zelvo::platform
