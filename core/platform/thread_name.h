#pragma once

namespace zelvo::platform {

// Names the calling thread as debuggers and `top -H` show it (at most 15
// characters are kept).
void setCurrentThreadName(const char* name);

}  // namespace zelvo::platform
