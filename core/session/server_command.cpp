#include "core/session/server_command.h"

#include <cstdio>
#include <cstring>

namespace zelvo::server {

std::string makeScid(uint16_t random) {
    char text[9];
    std::snprintf(text, sizeof text, "7c3e%04x", static_cast<unsigned>(random));
    return text;
}

std::string remotePath(std::string_view scid) {
    return "/data/local/tmp/zelvo-mirror-" + std::string(scid) + ".jar";
}

AdbCommand videoServerCommand(std::string_view scid, const SessionOptions& options, bool h265) {
    std::string command = "CLASSPATH=" + remotePath(scid) +
                          " app_process / com.genymobile.scrcpy.Server " + std::string(kVersion) +
                          " scid=" + std::string(scid) +
                          " log_level=info audio=false control=true tunnel_forward=true" +
                          " max_size=" + std::to_string(options.maxSize);
    if (h265)
        command += " video_codec=h265";
    if (options.stayAwake)
        command += " stay_awake=true";
    command += " max_fps=" + std::to_string(options.fps + options.fps / 12);
    command += " video_bit_rate=" + std::to_string(options.bitrate);
    return {"shell", std::move(command)};
}

uint16_t parseForwardPort(std::string_view adbOutput) {
    uint32_t port = 0;
    for (const char c : adbOutput) {
        if (c < '0' || c > '9')
            break;
        port = port * 10 + static_cast<uint32_t>(c - '0');
        if (port > 65535)
            return 0;
    }
    return static_cast<uint16_t>(port);
}

std::string deviceName(const char (&bytes)[kDeviceNameSize]) {
    return std::string(bytes, ::strnlen(bytes, kDeviceNameSize));
}

}  // namespace zelvo::server
