#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"

namespace zelvo::sim {

enum class VideoCodec { H264, H265 };

// The video server's command line after the class name, e.g.
//   5.0.1 scid=7c3e00a1 log_level=info audio=false control=true
//   tunnel_forward=true max_size=1024 max_fps=65 video_bit_rate=8000000
// Options left out keep the defaults below.
struct ServerOptions {
    std::string scid;
    std::string logLevel = "info";
    bool video = true;
    bool audio = true;
    bool control = true;
    bool tunnelForward = false;
    int maxSize = 0;  // longer side limit, 0 for none
    VideoCodec videoCodec = VideoCodec::H264;
    bool stayAwake = false;
    int maxFps = 0;  // 0 for no cap beyond the display's 60 Hz
    int64_t videoBitRate = 8'000'000;
    std::string audioCodec = "aac";
    int64_t audioBitRate = 128'000;
    std::string audioSource = "output";
    bool audioDup = false;
    bool clipboardAutosync = true;
    bool powerOn = true;
    bool showTouches = false;

    // The abstract socket the server listens on: "scrcpy_" + scid.
    std::string socketName() const;
};

// The only version the simulated server speaks.
inline constexpr const char* kServerVersion = "5.0.1";

// Parses {"5.0.1", "key=value", ...}. Fails on another version, an unknown
// key or a malformed value, with the message the server prints.
Result<ServerOptions> parseServerOptions(const std::vector<std::string>& args);

struct VideoSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

// The encoded size for a display of the given size: maxSize limits the longer
// side (keeping the aspect ratio), then both sides are rounded down to a
// multiple of 8. 1080x2400 with maxSize 800 gives 360x800.
VideoSize negotiatedVideoSize(VideoSize display, int maxSize);

}  // namespace zelvo::sim
