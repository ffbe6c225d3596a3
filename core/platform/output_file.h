#pragma once

#include <cstddef>
#include <string>

#include "core/platform/unique_fd.h"

namespace zelvo::platform {

// An anonymous file in memory that a child can write its output into without
// ever waiting for a reader, however much it writes; read back later with
// readFileStart(). Invalid when none can be made. `name` only shows in
// /proc (e.g. "zelvo-server-output").
UniqueFd anonymousOutputFile(const char* name);

// At most `max` bytes from the start of the file, whatever its offset.
std::string readFileStart(int fd, std::size_t max);

}  // namespace zelvo::platform
