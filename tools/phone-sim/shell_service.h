#pragma once

#include <string>

#include "tools/phone-sim/stream.h"

namespace zelvo::sim {

class ShellEnvironment;

// How a shell stream frames its bytes.
enum class ShellMode {
    // `shell,v2,...:CMD`: packets of a 1-byte id, a 4-byte little-endian
    // length and data. Host to phone: 0 stdin, 4 close stdin, 5 window size.
    // Phone to host: 1 stdout, 2 stderr, 3 exit (one byte, the status).
    // Example: "hi\n" then exit 0 -> 01 03000000 "hi\n" 03 01000000 00.
    V2,
    // `shell:CMD`: raw bytes both ways, stdout and stderr mixed, no status.
    Raw,
    // `exec:CMD`: raw bytes both ways, stdout only.
    Exec,
};

// Runs one command line in a fresh shell on the stream.
void runShellService(Stream& stream, ShellMode mode, const std::string& command,
                     ShellEnvironment& environment);

}  // namespace zelvo::sim
