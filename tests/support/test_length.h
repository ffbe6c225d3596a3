#pragma once

#include <cstdlib>

namespace zelvo::test {

// Campaign-style tests repeat a flow many times. The default suite runs a
// reduced number of rounds; `scripts/test --long` sets ZELVO_TEST_LONG and
// runs the full number (before every release).
inline int roundsFor(int quick, int full) {
    return std::getenv("ZELVO_TEST_LONG") ? full : quick;
}

}  // namespace zelvo::test
