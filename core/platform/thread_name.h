#pragma once

namespace zelvo::platform {

// Names the calling thread as debuggers and `top -H` show it (at most 15
// characters are kept).
void setCurrentThreadName(const char* name);

// Lets the calling thread yield to the program's other threads: a niceness
// of 10 for this thread alone (Linux schedules threads one by one).
void lowerCurrentThreadPriority();

}  // namespace zelvo::platform
