#include "core/session/recording/recording_writer.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/file_names.h"
#include "core/platform/thread_name.h"
#include "core/session/session_failure.h"
#include "core/session/session_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace zelvo {
namespace {

constexpr int64_t kMinFrameDuration = 16667;  // one frame at 60 fps, in microseconds
constexpr int64_t kAacFrameDuration = 21333;  // 1024 samples at 48 kHz
constexpr AVRational kMicroseconds{1, 1000000};
// Fragments of 2 s: a file cut short by a crash or a power loss still plays
// up to its last complete fragment.
constexpr char kMp4Flags[] = "frag_keyframe+empty_moov+default_base_moof";
constexpr char kFragmentDuration[] = "2000000";

// Copies bytes into FFmpeg-owned extra data, zero-padded as FFmpeg needs.
bool setExtradata(AVCodecParameters& par, const std::vector<uint8_t>& bytes) {
    par.extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (par.extradata == nullptr)
        return false;
    std::memcpy(par.extradata, bytes.data(), bytes.size());
    par.extradata_size = static_cast<int>(bytes.size());
    return true;
}

}  // namespace

RecordingOutput RecordingOutput::files() {
    // Each part is a new file: never an existing one, never through a link
    // someone left at its name.
    return {platform::openNewFile, platform::closeNewFile};
}

std::string recordingFileName(const std::string& basePath, int segment, bool mkv,
                              const std::function<bool(const std::string&)>& exists) {
    const std::string stem =
        segment == 0 ? basePath : basePath + " parte " + std::to_string(segment + 1);
    const std::string extension = mkv ? ".mkv" : ".mp4";
    std::string name = stem + extension;
    for (int copy = 2; exists(name); ++copy)
        name = stem + " (" + std::to_string(copy) + ")" + extension;
    return name;
}

int64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// The writer thread's own state: the open file and its timeline.
class RecordingWriter::Muxer {
  public:
    Muxer(const Settings& settings, const RecordingOutput& output, std::function<int()> nextSegment)
        : settings_(settings), output_(output), nextSegment_(std::move(nextSegment)) {}
    ~Muxer() { closeFile(0); }

    // False when the recording cannot go on (the file could not be opened or
    // written).
    bool handle(const Packet& packet) {
        if (packet.pauseMarker) {
            pendingDuration_ = std::max(packet.arrival - lastVideoArrival_, kMinFrameDuration);
            return true;
        }
        return packet.video ? handleVideo(packet) : handleAudio(packet);
    }

    // The end: the last frame lasts until the pause or until now.
    // Why the recording could not go on, for the user.
    SessionFailure failure() const {
        return folderNotWritable_ ? SessionFailure::recordingFolderNotWritable
                                  : SessionFailure::recordingWriteFailed;
    }

    bool finish() {
        return closeFile(pendingDuration_ >= 0 ? pendingDuration_
                                               : monotonicMicroseconds() - lastVideoArrival_);
    }

  private:
    bool handleVideo(const Packet& packet) {
        bool ok = true;
        if (packet.key && file_ && packet.config != fileConfig_) {
            // A new configuration (rotation): this file ends, the next part
            // begins on this key frame.
            if (pendingDuration_ < 0)
                pendingDuration_ = packet.pts - lastVideoPts_ - pauseOffset_ - basePts_;
            ok = closeFile(pendingDuration_);
            pendingDuration_ = -1;
            if (!ok)
                return false;
        }
        if (file_) {
            if (pendingDuration_ >= 0) {
                // The first frame after a resume follows the last one by the
                // time that one was shown; the pause is cut out.
                pauseOffset_ = packet.pts - lastVideoPts_ - basePts_ - pendingDuration_;
                resumePts_ = packet.pts;
                pendingDuration_ = -1;
            }
        } else if (!openFile(packet)) {
            return false;
        }
        const int64_t t = std::max(packet.pts - pauseOffset_ - basePts_, lastVideoPts_ + 1);
        if (pending_) {
            pending_->duration = t - lastVideoPts_;
            // Handed to the muxer whatever the outcome: never written twice.
            const PacketPtr written = std::move(pending_);
            if (!write(*written, 0) || !writeEarlyAudio())
                return false;
        }
        pending_ = makePacket(packet.data, t, packet.key);
        if (!pending_)
            return false;
        lastVideoPts_ = t;
        lastVideoArrival_ = packet.arrival;
        return true;
    }

    bool handleAudio(const Packet& packet) {
        if (!file_ || !hasAudio_ || packet.pts < basePts_ || pendingDuration_ >= 0 ||
            packet.pts < resumePts_)
            return true;
        const int64_t m = packet.pts - pauseOffset_ - basePts_;
        if (m <= lastAudioPts_)
            return true;
        lastAudioPts_ = m;
        PacketPtr audio = makePacket(packet.data, m, true);
        if (!audio)
            return false;
        audio->duration = kAacFrameDuration;
        if (!videoWritten_) {
            // The file's first packet must be its first frame (time 0): the
            // MP4 muxer shifts the whole file by the first time it sees.
            earlyAudio_.push_back(std::move(audio));
            return true;
        }
        return write(*audio, 1);
    }

    // The sound that came before the file's first frame was written.
    bool writeEarlyAudio() {
        videoWritten_ = true;
        bool ok = true;
        for (PacketPtr& audio : earlyAudio_)
            ok = ok && write(*audio, 1);
        earlyAudio_.clear();
        return ok;
    }

    static PacketPtr makePacket(const std::vector<uint8_t>& data, int64_t pts, bool key) {
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), static_cast<int>(data.size())) < 0)
            return nullptr;
        std::memcpy(packet->data, data.data(), data.size());
        packet->pts = packet->dts = pts;
        if (key)
            packet->flags |= AV_PKT_FLAG_KEY;
        return packet;
    }

    // Writes a packet stamped in microseconds to a stream, in its time base.
    bool write(AVPacket& packet, int stream) {
        packet.stream_index = stream;
        av_packet_rescale_ts(&packet, kMicroseconds, file_->streams[stream]->time_base);
        const int result = av_write_frame(file_.get(), &packet);
        return result >= 0 && file_->pb->error == 0;
    }

    bool openFile(const Packet& key) {
        path_ = recordingFileName(settings_.basePath, nextSegment_(), settings_.mkv,
                                  platform::nameTaken);
        AVFormatContext* made = nullptr;
        if (avformat_alloc_output_context2(&made, nullptr, settings_.mkv ? "matroska" : "mp4",
                                           path_.c_str()) < 0)
            return false;
        file_.reset(made);
        // Each finished fragment goes to the disk at once, so a file cut
        // short by a crash keeps everything up to its last fragment.
        file_->flush_packets = 1;
        hasAudio_ = !settings_.audioConfig.empty();
        if (!addVideoStream(key) || (hasAudio_ && !addAudioStream()) || !openOutput()) {
            discardFile();
            return false;
        }
        fileConfig_ = key.config;
        basePts_ = key.pts;
        pauseOffset_ = 0;
        resumePts_ = -1;
        lastAudioPts_ = -1;
        lastVideoPts_ = -1;
        videoWritten_ = false;
        return true;
    }

    bool addVideoStream(const Packet& key) {
        AVStream* stream = avformat_new_stream(file_.get(), nullptr);
        if (stream == nullptr)
            return false;
        AVCodecParameters& par = *stream->codecpar;
        par.codec_type = AVMEDIA_TYPE_VIDEO;
        par.codec_id = key.hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
        if (key.hevc && !settings_.mkv)
            par.codec_tag = MKTAG('h', 'v', 'c', '1');  // what players expect of H.265 in MP4
        par.format = AV_PIX_FMT_YUV420P;
        par.width = key.width;
        par.height = key.height;
        stream->time_base = kMicroseconds;
        return setExtradata(par, key.config);
    }

    bool addAudioStream() {
        AVStream* stream = avformat_new_stream(file_.get(), nullptr);
        if (stream == nullptr)
            return false;
        AVCodecParameters& par = *stream->codecpar;
        par.codec_type = AVMEDIA_TYPE_AUDIO;
        par.codec_id = AV_CODEC_ID_AAC;
        par.sample_rate = 48000;
        par.frame_size = 1024;
        av_channel_layout_default(&par.ch_layout, 2);
        stream->time_base = {1, 48000};
        return setExtradata(par, settings_.audioConfig);
    }

    bool openOutput() {
        AVDictionary* options = nullptr;
        if (!settings_.mkv) {
            av_dict_set(&options, "movflags", kMp4Flags, 0);
            av_dict_set(&options, "frag_duration", kFragmentDuration, 0);
        }
        const int opened = output_.open(path_, &file_->pb);
        folderNotWritable_ =
            opened == AVERROR(EACCES) || opened == AVERROR(EPERM) || opened == AVERROR(EROFS);
        bool ok = opened >= 0;
        ok = ok && avformat_write_header(file_.get(), &options) >= 0 && file_->pb->error == 0;
        av_dict_free(&options);
        return ok;
    }

    // A file that could not be started leaves nothing behind.
    void discardFile() {
        const bool created = file_->pb != nullptr;
        if (created)
            output_.close(&file_->pb);
        file_.reset();
        if (created) {
            std::error_code error;
            std::filesystem::remove(path_, error);
        }
    }

    // Writes the pending frame with the given duration, then the trailer,
    // and reports the file. False when any of it failed to reach the disk.
    bool closeFile(int64_t lastDuration) {
        if (!file_)
            return true;
        bool ok = true;
        if (pending_) {
            pending_->duration = std::max(lastDuration, kMinFrameDuration);
            ok = write(*pending_, 0) && writeEarlyAudio();
            pending_.reset();
        }
        earlyAudio_.clear();
        ok = av_write_trailer(file_.get()) >= 0 && ok && file_->pb->error == 0;
        output_.close(&file_->pb);
        file_.reset();
        if (settings_.result)
            settings_.result(path_, {});
        return ok;
    }

    const Settings& settings_;
    const RecordingOutput& output_;
    std::function<int()> nextSegment_;

    OutputFormatPtr file_;
    std::string path_;
    std::vector<uint8_t> fileConfig_;
    bool hasAudio_ = false;
    int64_t basePts_ = 0;
    int64_t pauseOffset_ = 0;
    int64_t resumePts_ = -1;
    int64_t lastVideoPts_ = -1;
    int64_t lastAudioPts_ = -1;
    int64_t lastVideoArrival_ = 0;
    PacketPtr pending_;
    int64_t pendingDuration_ = -1;
    bool videoWritten_ = false;  // the file's first frame is written
    bool folderNotWritable_ = false;
    std::vector<PacketPtr> earlyAudio_;
};

RecordingWriter::RecordingWriter(RecordingOutput output) : output_(std::move(output)) {
}

RecordingWriter::~RecordingWriter() {
    stop();
}

void RecordingWriter::start(Settings settings) {
    stop();
    {
        std::lock_guard lock(mutex_);
        settings_ = std::move(settings);
        queue_.clear();
        queuedBytes_ = 0;
        failed_ = false;
        running_ = true;
        paused_ = false;
        waitingForKeyFrame_ = true;
        recordedMicroseconds_ = 0;
        stretchStart_ = 0;
        segmentCount_ = 0;
    }
    writer_.start("zelvo-rec-write", [this](const platform::StopToken& stop) { run(stop); });
}

void RecordingWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    writer_.stop();
}

bool RecordingWriter::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void RecordingWriter::setVideoConfiguration(std::span<const uint8_t> config, int width, int height,
                                            bool hevc) {
    std::lock_guard lock(mutex_);
    videoConfig_.assign(config.begin(), config.end());
    width_ = width;
    height_ = height;
    hevc_ = hevc;
}

void RecordingWriter::writeVideo(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) {
    std::lock_guard lock(mutex_);
    if (!running_ || paused_ || (waitingForKeyFrame_ && !keyFrame) || videoConfig_.empty())
        return;
    if (waitingForKeyFrame_) {
        waitingForKeyFrame_ = false;
        stretchStart_ = monotonicMicroseconds();
    }
    Packet packet;
    packet.data.assign(payload.begin(), payload.end());
    packet.pts = pts;
    packet.key = keyFrame;
    packet.video = true;
    if (keyFrame) {
        packet.config = videoConfig_;
        packet.hevc = hevc_;
        packet.width = width_;
        packet.height = height_;
    }
    queue(std::move(packet));
}

void RecordingWriter::writeAudio(std::span<const uint8_t> payload, int64_t pts) {
    std::lock_guard lock(mutex_);
    if (!running_ || paused_ || waitingForKeyFrame_ || settings_.audioConfig.empty())
        return;
    Packet packet;
    packet.data.assign(payload.begin(), payload.end());
    packet.pts = pts;
    queue(std::move(packet));
}

void RecordingWriter::pause(bool on) {
    std::lock_guard lock(mutex_);
    if (!running_ || paused_ == on)
        return;
    paused_ = on;
    if (!on)
        return;  // the next key frame starts the new stretch
    if (!waitingForKeyFrame_) {
        recordedMicroseconds_ += monotonicMicroseconds() - stretchStart_;
        Packet marker;
        marker.video = true;
        marker.pauseMarker = true;
        queue(std::move(marker));
    }
    waitingForKeyFrame_ = true;
}

int RecordingWriter::recordedSeconds() const {
    std::lock_guard lock(mutex_);
    int64_t total = recordedMicroseconds_;
    if (running_ && !waitingForKeyFrame_)
        total += monotonicMicroseconds() - stretchStart_;
    return static_cast<int>(total / 1000000);
}

void RecordingWriter::queue(Packet packet) {
    queuedBytes_ += packet.data.size();
    if (queuedBytes_ > kRecordingQueueCap) {
        // The disk does not keep up (or does not answer): end the recording
        // rather than grow without bound.
        queuedBytes_ -= packet.data.size();
        failed_ = true;
        running_ = false;
        wake_.notify_all();
        return;
    }
    packet.arrival = monotonicMicroseconds();
    queue_.push_back(std::move(packet));
    wake_.notify_all();
}

void RecordingWriter::run(const platform::StopToken& stop) {
    platform::lowerCurrentThreadPriority();
    Muxer muxer(settings_, output_, [this] {
        std::lock_guard lock(mutex_);
        return segmentCount_++;
    });
    for (;;) {
        Packet packet;
        {
            std::unique_lock lock(mutex_);
            stop.wait(wake_, lock, [this] { return !running_ || !queue_.empty(); });
            if (failed_ || queue_.empty())
                break;
            packet = std::move(queue_.front());
            queue_.pop_front();
            queuedBytes_ -= packet.data.size();
        }
        if (!muxer.handle(packet)) {
            failed_ = true;
            break;
        }
    }
    if (!muxer.finish())
        failed_ = true;
    if (failed_) {
        qCInfo(lcSession, "recording ended: the file could not be written");
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    if (failed_ && settings_.result)
        settings_.result({}, std::string(describe(muxer.failure())));
}

}  // namespace zelvo
