#pragma once

#include "tools/phone-sim/program_host.h"

namespace zelvo::sim {

// Class names the phone's app_process runs.
inline constexpr const char* kVideoServerClass = "com.genymobile.scrcpy.Server";
inline constexpr const char* kClockHelperClass = "Reloj";

// Registers the video server and the clock helper with the phone, plus the
// control commands that reach into them:
//   {"cmd":"kill-server"}              -> {"ok":true,"killed":1}
//   {"cmd":"stall","ms":500}           -> {"ok":true}
//   {"cmd":"copy","text":"hi"}         -> {"ok":true} (a copy made on the phone)
//   {"cmd":"screen"}                   -> {"ok":true,"screen":{...}}
// The screen keeps rotation, clipboard, text field, display power and the
// "still" and "no-hevc" flags in step with the phone state.
void registerVideoPrograms(ProgramHost& host);

}  // namespace zelvo::sim
