#include "tools/phone-sim/video/clock_helper.h"

#include <array>
#include <cstdint>
#include <string>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

int runClockHelper(int in, int out) {
    std::array<uint8_t, 256> buffer{};
    for (;;) {
        ssize_t n = readSome(in, buffer);
        if (n <= 0)
            return 0;
        // Read the clock per line, as late as possible: the PC takes the middle
        // of its round trip as the moment of the reading.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[static_cast<size_t>(i)] != '\n')
                continue;
            std::string reply = std::to_string(monotonicNanos()) + "\n";
            if (!writeAll(out, reply))
                return 1;
        }
    }
}

}  // namespace zelvo::sim
