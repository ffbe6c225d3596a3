#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/platform/unique_fd.h"
#include "tools/phone-sim/video/hostile_mode.h"
#include "tools/phone-sim/video/phone_media.h"
#include "tools/phone-sim/video/server_environment.h"
#include "tools/phone-sim/video/server_options.h"
#include "tools/phone-sim/video/stream_format.h"
#include "tools/phone-sim/video/video_stream.h"

namespace zelvo::sim {

struct ServerTuning {
    int encoderThreads = 1;
    std::function<void(const PacketTiming&)> onVideoPacket;
};

// The phone-side video server. run() listens on "scrcpy_" + scid, accepts
// the video, audio and control sockets that the options ask for (in that
// order; the first gets one ready byte), writes the device name on the first
// and the codec id on each media socket, then streams and reads control
// messages until a socket closes or the server is killed. It sets
// show_touches and stay_on_while_plugged_in while it runs when asked and puts
// them back at the end.
class VideoServer : public RunningServer {
  public:
    // Exit codes of run().
    static constexpr int kExitOk = 0;
    static constexpr int kExitError = 1;
    static constexpr int kExitKilled = 137;  // a shell's code for SIGKILL

    VideoServer(ServerOptions options, ServerEnvironment& environment, PhoneMedia& phone,
                ServerTuning tuning = {});
    ~VideoServer() override;

    // Blocks for the server's life. Log lines go to logFd when it is >= 0.
    int run(int logFd);

    void kill() override;
    void phoneClipboardChanged(const std::string& text) override;
    // Ends run() as if the PC had closed the sockets.
    void stop();

  private:
    struct Sockets {
        platform::UniqueFd video, audio, control;
        int first() const;
    };

    int serve();
    bool acceptAll();
    platform::UniqueFd acceptOne();
    bool writeHeaders();
    void playHostileScript();
    // Where video bytes go: the socket, or the byte drip in front of it.
    int videoOut() const;
    void runStreams();
    void startDeviceMessages();
    void finish(int exitCode, const std::string& reason);
    void shutdownSockets();
    void log(const std::string& level, const std::string& text);
    void logEvent(const std::string& what, const std::string& detail);

    const ServerOptions options_;
    ServerEnvironment& environment_;
    PhoneMedia& phone_;
    const ServerTuning tuning_;
    int logFd_ = -1;
    HostileMode hostile_ = HostileMode::Off;  // taken from the phone at start
    std::unique_ptr<ByteDrip> drip_;

    std::stop_source stop_;
    std::mutex mutex_;  // guards listener_, the descriptors' shutdown, exitCode_
    std::unique_ptr<SocketListener> listener_;
    Sockets sockets_;
    int exitCode_ = kExitOk;
    bool finished_ = false;
    std::atomic<bool> killed_{false};
    std::unique_ptr<DeviceMessageWriter> deviceMessages_;
    // A phone-side copy made before the control socket was ready to carry it.
    std::optional<std::string> pendingClipboard_;
    std::unique_ptr<VideoStream> videoStream_;
};

}  // namespace zelvo::sim
