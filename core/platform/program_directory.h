#pragma once

#include <string>

namespace zelvo::platform {

// The folder of the running executable, without a trailing slash (read from
// /proc/self/exe). Empty when it cannot be read.
std::string programDirectory();

}  // namespace zelvo::platform
