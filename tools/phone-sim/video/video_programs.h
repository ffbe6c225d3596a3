#pragma once

#include <filesystem>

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
//
// The clock helper answers from the simulator's own CLOCK_MONOTONIC, unless
// jvmClockHelper is set and enjarify and java are on PATH: then the pushed
// dex itself runs (runClockHelperOnJvm), its jars kept in cacheFolder. Each
// start logs {"type":"clock-helper","runner":"jvm"} or "simulator".
struct VideoProgramOptions {
    bool jvmClockHelper = false;
    std::filesystem::path cacheFolder;
};
void registerVideoPrograms(ProgramHost& host, const VideoProgramOptions& options = {});

}  // namespace zelvo::sim
