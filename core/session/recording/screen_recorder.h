#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/platform/worker.h"
#include "core/session/recording/recording_writer.h"
#include "core/session/session_report.h"
#include "core/session/session_window.h"
#include "core/session/video/video_packet_reader.h"

namespace zelvo {

class AudioPacketReader;
class ControlChannel;

// Where recordings go and in which container; the UI sets it ("ajustes").
struct RecordingSettings {
    std::string folder;  // empty: <Movies>/Zelvo Mirror
    bool mkv = false;
};

// What a recording needs of its session. Called from the recording thread
// and from whoever starts or stops a recording.
class RecordingHost {
  public:
    virtual ~RecordingHost() = default;
    virtual const std::string& recordingSerial() const = 0;
    // The phone is present and the video socket is open.
    virtual bool videoFlowing() const = 0;
    virtual bool phonePresent() const = 0;
    virtual bool stopping() const = 0;
    virtual PictureSize shownFrameSize() const = 0;
    virtual bool audioWanted() const = 0;    // the live "audio" option
    virtual bool touchesWanted() const = 0;  // the live "toques" option
    virtual RecordingSettings recordingSettings() const = 0;
    virtual ControlChannel& control() = 0;
    // The recording's phase or time changed: the window redraws.
    virtual void recordingChanged() = 0;
    virtual void reportRecording(RecordingReport report) = 0;
};

// A session's screen recording: the video it already receives (given here
// packet by packet, undecoded) and, from Android 11 on, the phone's sound
// from a second, audio-only server that runs only while recording. Reports
// "preparando", "grabando"/"grabando_sin_audio", "archivo:" per file,
// "error:" on a write failure, and "fin".
class ScreenRecorder final : public VideoPacketListener {
  public:
    explicit ScreenRecorder(RecordingHost& host, RecordingOutput output = RecordingOutput::files());
    ~ScreenRecorder() override;
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Starts a recording when none runs and the mirror shows video.
    void start();
    // Asks the running recording to end; does not wait.
    void stop();
    void toggle();
    // Recording <-> paused; nothing in other phases.
    void togglePause();
    // Stops and waits until the last file is finished and reported (the end
    // of a connection attempt).
    void stopAndWait();

    RecordingPhase phase() const { return static_cast<RecordingPhase>(phase_.load()); }
    int recordedSeconds() const { return writer_.recordedSeconds(); }
    // The phone showed touches before the recording began.
    bool touchesWereOn() const { return touchesWereOn_.load(); }

    // The codec of the video the packets carry (set per connection attempt).
    void setVideoHevc(bool hevc) { hevc_ = hevc; }

    // VideoPacketListener, session thread.
    void onConfiguration(std::span<const uint8_t> config, uint32_t width, uint32_t height) override;
    void onMediaPacket(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) override;

  private:
    struct Server;

    void setPhase(RecordingPhase phase);
    void report(RecordingState stage, std::string detail = {});
    void run(const platform::StopToken& token);
    std::vector<uint8_t> startServer(Server& server, bool withAudio, bool touchesWereOn,
                                     int apiLevel);
    bool connectServer(Server& server);
    void forwardAudio(AudioPacketReader& audio);
    void waitForStop();
    void cleanUp(Server& server);
    bool publishSocket(int fd);  // false when a stop came first

    RecordingHost& host_;
    RecordingWriter writer_;
    std::atomic<int> phase_{0};
    std::atomic<bool> hevc_{false};
    std::atomic<bool> touchesWereOn_{false};

    std::mutex startLock_;  // start and stopAndWait
    std::mutex mutex_;      // stopRequested_, socket_
    std::condition_variable_any wake_;
    bool stopRequested_ = false;
    int socket_ = -1;
    platform::Worker thread_;
};

// The folder recordings go to: the stored one when it can be made to exist,
// otherwise <Movies>/Zelvo Mirror (created). "" when neither exists.
std::string recordingsFolder(const std::string& stored);

}  // namespace zelvo
