#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/process.h"
#include "core/platform/unique_fd.h"
#include "core/platform/worker.h"

namespace zelvo {

class MirrorSession;
class VideoDecoder;
class VideoOutput;
struct MediaPacket;
enum class VideoCodec;

// One connection to the phone: push and start the video server, forward its
// socket, connect video and control, then decode and show the stream until
// it fails. run() returns the one failure text that ended it; the destructor
// releases what the attempt acquired, in a fixed order, however it ended.
class ConnectionAttempt {
  public:
    // stop ends the attempt: its sockets are shut down when stop is requested.
    ConnectionAttempt(MirrorSession& session, VideoOutput& output, const platform::StopToken& stop);
    ~ConnectionAttempt();
    ConnectionAttempt(const ConnectionAttempt&) = delete;
    ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

    std::string run();

  private:
    std::string_view launch();
    std::string_view connectVideo();
    std::string_view readStreamHeader();
    std::string_view decode();
    std::string_view decodeMediaPacket(const MediaPacket& media, VideoCodec codec);
    void frameShown();
    void reportFrameRate();

    MirrorSession& session_;
    VideoOutput& output_;
    const platform::StopToken& stop_;
    const bool h265_;
    std::string scid_;
    std::string remote_;
    uint16_t port_ = 0;
    std::unique_ptr<platform::ChildProcess> server_;
    platform::UniqueFd video_;
    std::unique_ptr<platform::StopToken::SocketWatch> videoWatch_;
    std::string deviceName_;
    std::unique_ptr<VideoDecoder> decoder_;
    bool firstShown_ = false;
    uint64_t framesInPeriod_ = 0;
    std::chrono::steady_clock::time_point periodStart_;
};

}  // namespace zelvo
