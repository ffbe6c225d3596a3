#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/adb/adb_runner.h"

namespace zelvo {

// Runs one adb command (serial, command) and returns its output; runAdb in
// production, a recording fake in tests.
using AdbCommandRunner =
    std::function<Result<std::string, AdbFailure>(std::string_view, const AdbCommand&)>;

// Every forward this system creates points at "localabstract:scrcpy_7c3e…".
inline constexpr std::string_view kOwnForwardMarker = "scrcpy_7c3e";

// Removes the forwards that earlier runs of this program left in the adb
// server. "forward --list" prints "SERIAL LOCAL REMOTE" per line, e.g.
//   R58M tcp:27183 localabstract:scrcpy_7c3e01ab   -> forward --remove tcp:27183 (-s R58M)
//   R58M tcp:5000 tcp:5000                         -> left alone
void cleanStaleForwards(const AdbCommandRunner& run);

}  // namespace zelvo
