#include "core/session/recording/recording_server.h"

#include <cstdio>
#include <ctime>

#include "core/session/server_command.h"

namespace zelvo::recording {

PhoneFacts parsePhoneFacts(std::string_view output) {
    PhoneFacts facts;
    for (const char c : output) {
        if (c < '0' || c > '9' || facts.apiLevel > 100000)
            break;
        facts.apiLevel = facts.apiLevel * 10 + (c - '0');
    }
    const auto newline = output.find('\n');
    if (newline == std::string_view::npos)
        return facts;
    std::string_view rest = output.substr(newline + 1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r' ||
                             rest.back() == '\n'))
        rest.remove_suffix(1);
    facts.touchesWereOn = rest == "1";
    return facts;
}

AdbCommand serverCommand(std::string_view scid, int apiLevel, bool withAudio, bool touchesWereOn) {
    std::string audio;
    if (withAudio) {
        audio = " audio_codec=aac audio_bit_rate=160000 ";
        // Android 13 can copy the sound without muting the phone.
        audio += apiLevel > 32 ? "audio_source=playback audio_dup=true" : "audio_source=output";
    } else {
        audio = " audio=false";
    }
    return {"shell",
            "CLASSPATH=" + server::remotePath(scid) +
                " app_process / com.genymobile.scrcpy.Server " + std::string(server::kVersion) +
                " scid=" + std::string(scid) + " log_level=warn video=false" + audio +
                " control=true clipboard_autosync=false power_on=false tunnel_forward=true" +
                " show_touches=" + (touchesWereOn ? "false" : "true")};
}

std::string fileStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

}  // namespace zelvo::recording
