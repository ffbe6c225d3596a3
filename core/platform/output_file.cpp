#include "core/platform/output_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace zelvo::platform {

UniqueFd anonymousOutputFile(const char* name) {
    return UniqueFd(::memfd_create(name, MFD_CLOEXEC));
}

std::string readFileStart(int fd, std::size_t max) {
    std::string bytes(max, '\0');
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n = ::pread(fd, bytes.data() + got, max - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace zelvo::platform
