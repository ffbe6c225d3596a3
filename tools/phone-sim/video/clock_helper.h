#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::sim {

// The phone's clock helper: for every line read from `in` it writes one line
// holding CLOCK_MONOTONIC in nanoseconds, e.g. "x\n" -> "183920117734512\n".
// Returns 0 when `in` ends, 1 when `out` can no longer be written.
int runClockHelper(int in, int out);

// What runs a pushed clock helper dex on this machine: enjarify (dex to jar)
// and java, as found on PATH.
struct JvmTools {
    std::string enjarify;
    std::string java;
};
// Both programs, or nothing when either is missing.
std::optional<JvmTools> findJvmTools();

// Runs the pushed clock helper itself, so that its own code answers: the dex
// becomes a jar once (kept in cacheFolder under the dex's SHA-1, e.g.
// "3f2a…9c.jar"), then `java -cp JAR Reloj` runs with `in` and `out` as its
// standard input and output. java's System.nanoTime() is CLOCK_MONOTONIC on
// Linux, the clock of the video timestamps. Returns java's exit status, or 1
// with a line on `err` when the dex cannot be converted or java not started.
int runClockHelperOnJvm(const std::string& dex, const JvmTools& tools,
                        const std::filesystem::path& cacheFolder, int in, int out, int err);

}  // namespace zelvo::sim
