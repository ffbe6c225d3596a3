#include "tools/phone-sim/video/server_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>

namespace zelvo::sim {

namespace {

using Setter = std::function<bool(ServerOptions&, std::string_view)>;

bool parseBool(std::string_view text, bool& out) {
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    return false;
}

template <class Int>
bool parseInt(std::string_view text, Int& out) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return false;
    out = value;
    return true;
}

Setter boolField(bool ServerOptions::*field) {
    return [field](ServerOptions& o, std::string_view v) { return parseBool(v, o.*field); };
}

template <class Int>
Setter intField(Int ServerOptions::*field) {
    return [field](ServerOptions& o, std::string_view v) { return parseInt(v, o.*field); };
}

Setter textField(std::string ServerOptions::*field, std::vector<std::string_view> allowed = {}) {
    return [field, allowed](ServerOptions& o, std::string_view v) {
        if (v.empty() || (!allowed.empty() && std::ranges::find(allowed, v) == allowed.end()))
            return false;
        o.*field = std::string(v);
        return true;
    };
}

bool setVideoCodec(ServerOptions& o, std::string_view v) {
    if (v != "h264" && v != "h265")
        return false;
    o.videoCodec = v == "h265" ? VideoCodec::H265 : VideoCodec::H264;
    return true;
}

const std::map<std::string, Setter, std::less<>>& setters() {
    static const std::map<std::string, Setter, std::less<>> table = {
        {"scid", textField(&ServerOptions::scid)},
        {"log_level",
         textField(&ServerOptions::logLevel, {"verbose", "debug", "info", "warn", "error"})},
        {"video", boolField(&ServerOptions::video)},
        {"audio", boolField(&ServerOptions::audio)},
        {"control", boolField(&ServerOptions::control)},
        {"tunnel_forward", boolField(&ServerOptions::tunnelForward)},
        {"max_size", intField(&ServerOptions::maxSize)},
        {"video_codec", setVideoCodec},
        {"stay_awake", boolField(&ServerOptions::stayAwake)},
        {"max_fps", intField(&ServerOptions::maxFps)},
        {"video_bit_rate", intField(&ServerOptions::videoBitRate)},
        {"audio_codec", textField(&ServerOptions::audioCodec, {"aac"})},
        {"audio_bit_rate", intField(&ServerOptions::audioBitRate)},
        {"audio_source", textField(&ServerOptions::audioSource, {"output", "playback", "mic"})},
        {"audio_dup", boolField(&ServerOptions::audioDup)},
        {"clipboard_autosync", boolField(&ServerOptions::clipboardAutosync)},
        {"power_on", boolField(&ServerOptions::powerOn)},
        {"show_touches", boolField(&ServerOptions::showTouches)},
    };
    return table;
}

bool isHexScid(std::string_view scid) {
    return scid.size() == 8 && std::ranges::all_of(scid, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string ServerOptions::socketName() const {
    return "scrcpy_" + scid;
}

Result<ServerOptions> parseServerOptions(const std::vector<std::string>& args) {
    using R = Result<ServerOptions>;
    if (args.empty() || args[0] != kServerVersion) {
        std::string got = args.empty() ? std::string("(none)") : args[0];
        return R::failure("The server version (" + std::string(kServerVersion) +
                          ") does not match the client (" + got + ")");
    }
    ServerOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        size_t eq = arg.find('=');
        if (eq == std::string_view::npos)
            return R::failure("Invalid key=value pair: \"" + args[i] + "\"");
        auto setter = setters().find(arg.substr(0, eq));
        if (setter == setters().end())
            return R::failure("Unknown server option: " + std::string(arg.substr(0, eq)));
        if (!setter->second(options, arg.substr(eq + 1)))
            return R::failure("Invalid value for " + args[i]);
    }
    if (!options.scid.empty() && !isHexScid(options.scid))
        return R::failure("Invalid scid: " + options.scid);
    return options;
}

VideoSize negotiatedVideoSize(VideoSize display, int maxSize) {
    VideoSize size = display;
    int longer = std::max(size.width, size.height);
    if (maxSize > 0 && longer > maxSize) {
        // Integer scaling of the shorter side keeps the result reproducible.
        if (size.width >= size.height) {
            size.height = static_cast<int>(int64_t{size.height} * maxSize / size.width);
            size.width = maxSize;
        } else {
            size.width = static_cast<int>(int64_t{size.width} * maxSize / size.height);
            size.height = maxSize;
        }
    }
    size.width &= ~7;
    size.height &= ~7;
    return size;
}

}  // namespace zelvo::sim
