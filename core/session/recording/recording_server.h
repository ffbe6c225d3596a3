#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/adb/adb_runner.h"

namespace zelvo::recording {

// The phone-side facts a recording starts from, read with one shell command.
// Output "33\n1\n" -> {33, true}; "29\nnull\n" -> {29, false}.
inline const AdbCommand kProbeCommand{
    "shell", "getprop ro.build.version.sdk; settings get system show_touches"};

struct PhoneFacts {
    int apiLevel = 0;            // the output's leading decimal number
    bool touchesWereOn = false;  // the second line, trailing blanks removed, is "1"
};

PhoneFacts parsePhoneFacts(std::string_view output);

// Sound can be captured from Android 11 (API 30) on.
inline constexpr int kFirstApiWithAudio = 30;

// The codec id an audio server writes first: "aac" as a big-endian number.
inline constexpr uint32_t kCodecAac = 0x00616163;

// The second server of a recording: no video; the phone's sound when
// withAudio, and touches shown while it runs unless they already were. E.g.
// for API 33 with sound, touches off, "shell" and then:
//   CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e00ff.jar app_process /
//   com.genymobile.scrcpy.Server 5.0.1 scid=7c3e00ff log_level=warn video=false
//   audio_codec=aac audio_bit_rate=160000 audio_source=playback audio_dup=true
//   control=true clipboard_autosync=false power_on=false tunnel_forward=true
//   show_touches=true
AdbCommand serverCommand(std::string_view scid, int apiLevel, bool withAudio, bool touchesWereOn);

// "2025-01-02 10-30": the local time a recording's files are named after.
std::string fileStamp();

}  // namespace zelvo::recording
