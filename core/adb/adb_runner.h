#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/process.h"
#include "engine/result.h"

namespace zelvo {

// One adb command's arguments after "-s SERIAL", each passed to adb as it is:
// {"push", "/home/ana/a\"b c/server", "/data/local/tmp/x.jar"}. Nothing is
// joined into one line and split again, so no character in a path, serial or
// phone-supplied text can move an argument boundary on this side. (A "shell"
// command's own text is read by the phone's shell, as adb always does.)
using AdbCommand = std::vector<std::string>;

// Why an adb run gave no output.
enum class AdbFailure {
    notStarted,     // adb could not be started
    outputTooLong,  // it wrote more than the run's cap; the child was killed
};

// The failure's text for the user.
std::string_view describe(AdbFailure failure);

// What a run keeps of a command's output unless its caller asks for more.
inline constexpr std::size_t kAdbOutputCap = 1024 * 1024;

// The adb program beside the running executable.
std::string adbProgramPath();

// The full argument list for one adb command: the program, then "-s SERIAL"
// only when the serial is not empty (the serial is one argument, kept
// unchanged, colons included), then the command's arguments. No shell is used.
std::vector<std::string> adbArguments(std::string_view serial, const AdbCommand& command);

// Starts one adb child: stdout/stdin pipes only when asked, stderr discarded.
// Job-bound children die with this process. Returns nullptr when adb cannot
// be started.
std::unique_ptr<platform::ChildProcess> launchAdb(std::string_view serial,
                                                  const AdbCommand& command, bool jobBound,
                                                  bool wantStdout, bool wantStdin);

// Starts one job-bound adb child whose stdout and stderr both go to
// outputFd (a file of ours, see platform::anonymousOutputFile), and whose
// stdin is /dev/null. Null when adb cannot be started.
std::unique_ptr<platform::ChildProcess> launchAdbWithOutput(std::string_view serial,
                                                            const AdbCommand& command,
                                                            int outputFd);

// Reads a child's stdout to its end, keeping at most `cap` bytes: past the
// cap the child is killed and the read fails with outputTooLong.
Result<std::string, AdbFailure> captureOutput(platform::ChildProcess& child, std::size_t cap);

// Starts a command that ends by itself, to be read later with finishAdb():
// the caller works on while adb runs it. Null when adb cannot be started.
std::unique_ptr<platform::ChildProcess> startAdb(std::string_view serial,
                                                 const AdbCommand& command);

// Everything a command from startAdb() wrote to stdout, as runAdb() returns
// it; a null child is notStarted.
Result<std::string, AdbFailure> finishAdb(std::unique_ptr<platform::ChildProcess> child,
                                          std::size_t outputCap = kAdbOutputCap);

// Runs a command that ends by itself and returns everything it wrote to
// stdout. The exit code is not looked at; callers judge success by the text.
// A child that is still running 10 s after closing its output is left to end
// on its own.
Result<std::string, AdbFailure> runAdb(std::string_view serial, const AdbCommand& command,
                                       std::size_t outputCap = kAdbOutputCap);

}  // namespace zelvo
