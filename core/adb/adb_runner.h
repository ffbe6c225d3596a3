#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/process.h"

namespace zelvo {

// The adb program beside the running executable.
std::string adbProgramPath();

// Splits a command written as on a command line into arguments: words are
// separated by blanks, and a double-quoted part (quotes removed) may hold
// blanks. Example: R"(push "/opt/zm/scrcpy-server" /data/x.jar)" gives
// {"push", "/opt/zm/scrcpy-server", "/data/x.jar"}.
std::vector<std::string> splitCommandLine(std::string_view command);

// The full argument list for one adb command: the program, then "-s SERIAL"
// only when the serial is not empty (the serial is one argument, kept
// unchanged, colons included), then the command's words. No shell is used,
// so nothing in a serial or command is interpreted on this side.
std::vector<std::string> adbArguments(std::string_view serial, std::string_view command);

// Starts one adb child: stdout/stdin pipes only when asked, stderr discarded.
// Job-bound children die with this process. Returns nullptr when adb cannot
// be started.
std::unique_ptr<platform::ChildProcess> launchAdb(std::string_view serial, std::string_view command,
                                                  bool jobBound, bool wantStdout, bool wantStdin);

// Runs a command that ends by itself and returns everything it wrote to
// stdout, or "" when adb cannot be started. The exit code is not looked at;
// callers judge success by the text. A child that is still running 10 s after
// closing its output is left to end on its own.
std::string runAdb(std::string_view serial, std::string_view command);

}  // namespace zelvo
