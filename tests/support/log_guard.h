#pragma once

namespace zelvo::test {

// Turns every Qt message of warning level or worse (every layer's category,
// FFmpeg's log routed into the session's included) into a failure of the
// test that runs, or of the whole run outside a test. Messages are still
// printed. Every test main calls it first.
void failOnWarnings();

}  // namespace zelvo::test
