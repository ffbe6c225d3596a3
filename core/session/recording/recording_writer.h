#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/platform/worker.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace zelvo {

// More than this many payload bytes waiting for the disk ends the recording
// rather than let a stalled disk eat the memory.
inline constexpr std::size_t kRecordingQueueCap = 200 * 1024 * 1024;

// Where a recording file's bytes go: FFmpeg's own file I/O, unless a test
// gives a disk that blocks or fills up.
struct RecordingOutput {
    std::function<int(const std::string& path, AVIOContext** io)> open;
    std::function<void(AVIOContext** io)> close;

    static RecordingOutput files();
};

// The file of segment `segment` (0 = the first) of a recording:
//   base "/v/2025-01-02 10-30", segment 0, MP4 -> "/v/2025-01-02 10-30.mp4"
//   segment 1, MKV -> "/v/2025-01-02 10-30 parte 2.mkv"
// A name taken already gets " (2)", " (3)", ... before the extension.
std::string recordingFileName(const std::string& basePath, int segment, bool mkv,
                              const std::function<bool(const std::string&)>& exists);

// Microseconds on CLOCK_MONOTONIC, the clock every arrival time is on.
int64_t monotonicMicroseconds();

// Muxes a recording's packets into MP4 or MKV files without decoding them.
// The session thread (video) and the recording thread (audio) only queue;
// one writer thread, below the session's priority, does all file work, so a
// slow disk never holds up the mirror.
//
// Timeline: each file starts at 0 on its first key frame; paused stretches
// are cut out (the frame before a pause lasts as long as it was shown); a
// new video configuration on a key frame (rotation) closes the file and
// opens the next part. Each frame is written one packet late, so its
// duration is the real time until the next frame.
class RecordingWriter {
  public:
    // Called on the writer thread: (path, "") for each finished file, then
    // ("", the text of SessionFailure::recordingWriteFailed) once if the
    // recording failed: a full disk is by far the most common cause.
    using ResultFunction = std::function<void(const std::string& path, const std::string& error)>;

    struct Settings {
        std::string basePath;  // folder + "/" + timestamp, no extension
        bool mkv = false;
        std::vector<uint8_t> audioConfig;  // AAC AudioSpecificConfig; empty: no sound
        ResultFunction result;
    };

    explicit RecordingWriter(RecordingOutput output = RecordingOutput::files());
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Begins a recording (ending one that still runs); nothing is written
    // before the first key frame.
    void start(Settings settings);
    // Drains the queue, finishes the file and reports it. Joins the writer.
    void stop();

    // Each configuration packet of the stream, recording or not.
    void setVideoConfiguration(std::span<const uint8_t> config, int width, int height, bool hevc);
    void writeVideo(std::span<const uint8_t> payload, int64_t pts, bool keyFrame);
    void writeAudio(std::span<const uint8_t> payload, int64_t pts);
    void pause(bool on);

    // Seconds recorded so far, pauses left out.
    int recordedSeconds() const;
    bool failed() const { return failed_.load(); }
    bool running() const;

  private:
    struct Packet {
        std::vector<uint8_t> data;
        std::vector<uint8_t> config;  // video key frames: the configuration in effect
        int64_t pts = 0;
        int64_t arrival = 0;
        bool key = false;
        bool video = false;
        bool pauseMarker = false;
        bool hevc = false;
        int width = 0;
        int height = 0;
    };
    class Muxer;

    void queue(Packet packet);  // lock held
    void run(const platform::StopToken& stop);

    const RecordingOutput output_;

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Packet> queue_;
    std::size_t queuedBytes_ = 0;
    bool running_ = false;
    bool paused_ = false;
    bool waitingForKeyFrame_ = false;
    bool hevc_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> videoConfig_;
    Settings settings_;
    int64_t recordedMicroseconds_ = 0;
    int64_t stretchStart_ = 0;
    int segmentCount_ = 0;
    std::atomic<bool> failed_{false};
    platform::Worker writer_;
};

}  // namespace zelvo
