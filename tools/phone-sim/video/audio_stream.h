#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "tools/phone-sim/video/phone_media.h"

namespace zelvo::sim {

// The phone's sound on an audio socket: a configuration packet with the
// AudioSpecificConfig, then AAC frames in real time, stamped on
// CLOCK_MONOTONIC like the video.
class AudioStream {
  public:
    AudioStream(int fd, int64_t bitRate, PhoneMedia& phone);

    // Streams until stop or a failed write ("" then), or returns why the
    // encoder failed.
    std::string run(std::stop_token stop);

  private:
    int fd_;
    int64_t bitRate_;
    PhoneMedia& phone_;
};

}  // namespace zelvo::sim
