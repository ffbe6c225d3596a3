#pragma once

namespace zelvo::sim {

// The phone's clock helper: for every line read from `in` it writes one line
// holding CLOCK_MONOTONIC in nanoseconds, e.g. "x\n" -> "183920117734512\n".
// Returns 0 when `in` ends, 1 when `out` can no longer be written.
int runClockHelper(int in, int out);

}  // namespace zelvo::sim
