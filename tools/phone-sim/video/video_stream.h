#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "tools/phone-sim/video/hostile_mode.h"
#include "tools/phone-sim/video/phone_media.h"
#include "tools/phone-sim/video/server_options.h"
#include "tools/phone-sim/video/stream_format.h"
#include "tools/phone-sim/video/video_encoder.h"

namespace zelvo::sim {

// When a media packet left: its capture stamp and the moment its last byte
// was written, both CLOCK_MONOTONIC microseconds.
struct PacketTiming {
    int64_t captureMicros = 0;
    int64_t writtenMicros = 0;
    size_t bytes = 0;
    bool keyFrame = false;
};

struct VideoStreamSettings {
    VideoCodec codec = VideoCodec::H264;
    int maxSize = 0;
    int maxFps = 0;
    int64_t bitRate = 8'000'000;
    int encoderThreads = 1;
    std::function<void(const PacketTiming&)> onPacket;  // for measurements
    // huge-frame, garbage-config and tiny-packets break the stream here.
    HostileMode hostile = HostileMode::Off;
    std::function<void()> onTinyPacketsWritten;
};

// The screen as a video stream: session packet, configuration, key frame,
// then a frame whenever the screen changes (the moving bar changes it
// continuously unless the phone is still), at most max_fps and the
// display's 60 Hz. A rotation starts a new session at the turned size.
class VideoStream {
  public:
    VideoStream(int fd, VideoStreamSettings settings, PhoneMedia& phone);

    // Streams until stop is requested or the socket fails. Returns "" then,
    // or the reason the encoder failed.
    std::string run(std::stop_token stop);

    // Sends the configuration and a key frame with the next frame, at once.
    void requestReset();

  private:
    std::string startSession(VideoSize size);
    std::vector<uint8_t> configuration() const;
    void floodOnce();
    std::string sendFrame(const ScreenSnapshot& screen, bool keyFrame, std::stop_token stop);
    void waitForNextFrame(const ScreenSnapshot& shown, std::stop_token stop);
    std::chrono::microseconds frameInterval() const;

    VideoStreamSettings settings_;
    PhoneMedia& phone_;
    PacketWriter writer_;
    std::unique_ptr<VideoEncoder> encoder_;
    std::atomic<bool> resetRequested_{false};
    std::vector<EncodedPacket> packets_;
    int64_t animationMicros_ = 0;
    int64_t animationOrigin_ = -1;
    std::chrono::steady_clock::time_point nextFrame_{};  // the earliest next capture
    bool writeFailed_ = false;
    bool flooded_ = false;
    int fd_;
};

}  // namespace zelvo::sim
