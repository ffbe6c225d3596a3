#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/adb/adb_runner.h"
#include "core/platform/process.h"
#include "core/platform/unique_fd.h"
#include "core/platform/worker.h"
#include "core/session/open_timeline.h"
#include "core/session/session_failure.h"
#include "core/session/session_options.h"
#include "core/session/session_window.h"
#include "core/session/video/stale_frames.h"

namespace zelvo {

class ControlChannel;
class FrameSink;
class LastVideoFrame;
class LatencyProbe;
class VideoDecoder;
class VideoPacketListener;
class VideoPacketReader;
struct MediaPacket;
enum class VideoCodec;

// What an attempt tells its session, on the session thread.
class AttemptSession {
  public:
    virtual ~AttemptSession() = default;
    // Makes the video socket known, so the phone leaving shuts it down.
    // False when the phone is already gone.
    virtual bool publishVideoSocket(int fd) = 0;
    // Forgets it again (before it is closed). Whether the phone is present.
    virtual bool withdrawVideoSocket(int fd) = 0;
    // The live "screen off" option, applied when the first frame shows.
    virtual bool screenOffWanted() const = 0;
    // {0, 0} when decoding starts, then each new decoded size.
    virtual void pictureSizeChanged(PictureSize size) = 0;
    virtual void firstFrameShown(const std::string& deviceName) = 0;
    // Once a second: frames shown per second, and the median age of the
    // picture in milliseconds (-1 while not measured).
    virtual void frameRateMeasured(double framesPerSecond, double latencyMs) = 0;
    // Before the server starts: settings a killed run left changed on the
    // phone are put back, and what this attempt changes is remembered.
    virtual void preparePhoneSettings() {}
    // At the end, while the phone is present: its settings are put back.
    virtual void restorePhoneSettings() {}
    // Control thread: the phone reported what its clipboard now holds.
    virtual void phoneClipboardChanged(std::string /*text*/) {}
};

// Everything one attempt works with; all of it outlives the attempt.
struct AttemptContext {
    const std::string& serial;
    const SessionOptions& options;
    bool h265;                        // ask the phone for H.265
    const platform::StopToken& stop;  // a stop request shuts the attempt's sockets down
    ControlChannel& control;
    LastVideoFrame& lastFrame;
    FrameSink& sink;
    AttemptSession& session;
    VideoPacketListener* packets = nullptr;  // told every packet read (the recorder)
    OpenTimeline* timeline = nullptr;        // marked as the steps to the first picture end
    std::string serverFile = {};             // the checked server file to push
};

// What ended a connection attempt: the session's own failure, or adb's.
using AttemptFailure = std::variant<SessionFailure, AdbFailure>;

// The failure's text for the user.
std::string_view describe(const AttemptFailure& failure);

// One connection to the phone: push and start the video server, forward its
// socket, connect video and control, then decode and show the stream until
// it fails. run() returns the one failure that ended it; the destructor
// releases what the attempt acquired, in a fixed order, however it ended.
class ConnectionAttempt {
  public:
    explicit ConnectionAttempt(AttemptContext context);
    ~ConnectionAttempt();
    ConnectionAttempt(const ConnectionAttempt&) = delete;
    ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

    AttemptFailure run();

    // After run(): when the server ended before the video connected, the
    // first line it wrote that names an error (else its first line), e.g.
    // "Error: Could not find or load main class com.genymobile.scrcpy.Server";
    // "" when it wrote nothing or did not end by itself.
    const std::string& serverErrorLine() const { return serverErrorLine_; }

  private:
    using Step = Result<void, AttemptFailure>;

    Step launch();
    Step pushServer(std::unique_ptr<platform::ChildProcess> removal);
    Step readForwardPort(std::unique_ptr<platform::ChildProcess> forward);
    Step connectVideo();
    void readServerErrorLine();
    Step readStreamHeader();
    Step decode();
    Step decodeMediaPacket(const MediaPacket& media, VideoCodec codec,
                           const VideoPacketReader& reader);
    void frameShown();
    // Counts one more packet without a picture; true once there were too many.
    bool noPictureForTooLong();
    void mark(OpenStep step);
    void measureLatency(int64_t pts);
    void reportFrameRate();

    AttemptContext context_;
    std::string scid_;
    std::string remote_;
    uint16_t port_ = 0;
    std::unique_ptr<platform::ChildProcess> server_;
    platform::UniqueFd serverOutput_;  // what the server writes, both streams
    std::string serverErrorLine_;
    platform::UniqueFd video_;
    std::unique_ptr<platform::StopToken::SocketWatch> videoWatch_;
    std::string deviceName_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::unique_ptr<LatencyProbe> probe_;
    StaleFrames staleFrames_;
    bool firstShown_ = false;
    // Media packets in a row that gave no picture, and whether any did.
    int packetsWithoutPicture_ = 0;
    bool pictureDecoded_ = false;
    uint64_t framesInPeriod_ = 0;
    std::chrono::steady_clock::time_point periodStart_;
};

}  // namespace zelvo
