#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/platform/ffmpeg_handles.h"
#include "core/session/session_failure.h"
#include "engine/result.h"

namespace zelvo {

class LastVideoFrame;

enum class VideoCodec { H264, H265 };

enum class HardwareDecoding {
    Auto,  // VAAPI when the machine offers it for the codec, else software
    Off,   // always software
};

// Decodes the phone's H.264 or HEVC stream with FFmpeg's send/receive API.
//
// Software decoding uses slice threads and the low-delay flag, so a frame
// comes out right after its packet went in (frame threads would hold frames
// back). Hardware (VAAPI) frames are brought into memory as NV12 before they
// are handed out, so every frame out of receive() has its planes in memory.
//
// All calls except frameWidth()/frameHeight() belong to one thread (the
// session thread).
class VideoDecoder {
  public:
    // Called from receive() when a frame's size differs from the previous
    // frame's (also for the first frame).
    using SizeChanged = std::function<void(int width, int height)>;

    // lastFrame, when given, receives a reference to every frame handed out
    // (for screenshots); it must outlive the decoder.
    explicit VideoDecoder(SizeChanged onSizeChanged = {}, LastVideoFrame* lastFrame = nullptr);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the decoder and resets the frame size to 0 x 0. Fails with
    // noMemory or decoderNotOpened.
    Result<void, SessionFailure> open(VideoCodec codec,
                                      HardwareDecoding hardware = HardwareDecoding::Auto);

    enum class SendResult { Sent, Refused, NoMemory };

    // Sends one complete access unit (joined configuration and payload). The
    // bytes are copied; call receive() until it returns null before the next
    // send.
    SendResult send(std::span<const uint8_t> data, int64_t pts);

    // The next decoded frame, or null when none is ready. The frame stays
    // owned by the decoder and valid until the next send() or receive().
    const AVFrame* receive();

    bool isOpen() const { return context_ != nullptr; }
    bool usesHardware() const { return hardwareDevice_ != nullptr; }
    VideoCodec codec() const { return codec_; }

    // Size of the last frame handed out, 0 before the first; any thread.
    int frameWidth() const { return frameWidth_.load(); }
    int frameHeight() const { return frameHeight_.load(); }

  private:
    const AVFrame* takeFromHardware();
    void noteSize(const AVFrame& frame);
    void close();

    SizeChanged onSizeChanged_;
    LastVideoFrame* lastFrame_;
    VideoCodec codec_ = VideoCodec::H264;
    BufferRefPtr hardwareDevice_;
    CodecContextPtr context_;
    PacketPtr packet_;
    FramePtr frame_;
    FramePtr memoryFrame_;  // hardware frames transferred to memory
    std::atomic<int> frameWidth_{0};
    std::atomic<int> frameHeight_{0};
};

// What a packet the decoder refused means for the decoding phase: an H.265
// stream refused before any frame was shown means the machine cannot decode
// H.265 (the session then falls back to H.264); any other refusal is skipped
// (nothing).
std::optional<SessionFailure> failureForRefusedPacket(VideoCodec codec, bool frameShown);

}  // namespace zelvo
