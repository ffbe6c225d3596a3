#include "core/session/video/video_decoder.h"

#include <cstring>
#include <utility>

#include "core/session/session_failure.h"
#include "core/session/video/last_video_frame.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace zelvo {

namespace {

// Surfaces the hardware decoder may allocate beyond what the stream needs;
// kept small so it cannot hold frames back.
constexpr int kExtraHardwareFrames = 2;

bool codecSupportsVaapi(const AVCodec* codec) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            return false;
        if (config->device_type == AV_HWDEVICE_TYPE_VAAPI &&
            (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            return true;
    }
}

BufferRefPtr createVaapiDevice(const AVCodec* codec) {
    if (!codecSupportsVaapi(codec))
        return nullptr;
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
        return nullptr;
    return BufferRefPtr(device);
}

// Takes the VAAPI surface format when it is offered (a hardware device is
// attached), else the first format held in memory.
AVPixelFormat chooseFormat(AVCodecContext* context, const AVPixelFormat* offered) {
    AVPixelFormat software = AV_PIX_FMT_NONE;
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_VAAPI && context->hw_device_ctx)
            return *format;
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        if (software == AV_PIX_FMT_NONE && descriptor &&
            !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL))
            software = *format;
    }
    return software;
}

}  // namespace

VideoDecoder::VideoDecoder(SizeChanged onSizeChanged, LastVideoFrame* lastFrame)
    : onSizeChanged_(std::move(onSizeChanged)), lastFrame_(lastFrame) {
}

VideoDecoder::~VideoDecoder() {
    close();
}

void VideoDecoder::close() {
    memoryFrame_.reset();
    frame_.reset();
    packet_.reset();
    context_.reset();
    hardwareDevice_.reset();
}

Result<void, SessionFailure> VideoDecoder::open(VideoCodec codec, HardwareDecoding hardware) {
    close();
    codec_ = codec;
    frameWidth_ = 0;
    frameHeight_ = 0;
    const AVCodec* decoder =
        avcodec_find_decoder(codec == VideoCodec::H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!decoder)
        return failure(SessionFailure::decoderNotOpened);
    context_.reset(avcodec_alloc_context3(decoder));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    memoryFrame_.reset(av_frame_alloc());
    if (!context_ || !packet_ || !frame_ || !memoryFrame_) {
        close();
        return failure(SessionFailure::noMemory);
    }

    if (hardware == HardwareDecoding::Auto)
        hardwareDevice_ = createVaapiDevice(decoder);
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context_->get_format = chooseFormat;
    if (hardwareDevice_) {
        context_->hw_device_ctx = av_buffer_ref(hardwareDevice_.get());
        if (!context_->hw_device_ctx) {
            close();
            return failure(SessionFailure::noMemory);
        }
        context_->extra_hw_frames = kExtraHardwareFrames;
        context_->thread_count = 1;
    } else {
        context_->thread_type = FF_THREAD_SLICE;
        context_->thread_count = 0;  // one per core
    }
    if (avcodec_open2(context_.get(), decoder, nullptr) < 0) {
        close();
        return failure(SessionFailure::decoderNotOpened);
    }
    return {};
}

VideoDecoder::SendResult VideoDecoder::send(std::span<const uint8_t> data, int64_t pts) {
    if (!context_)
        return SendResult::Refused;
    if (data.size() > static_cast<std::size_t>(INT32_MAX) ||
        av_new_packet(packet_.get(), static_cast<int>(data.size())) < 0)
        return SendResult::NoMemory;
    std::memcpy(packet_->data, data.data(), data.size());
    packet_->pts = pts;
    packet_->dts = pts;
    const int result = avcodec_send_packet(context_.get(), packet_.get());
    av_packet_unref(packet_.get());
    return result < 0 ? SendResult::Refused : SendResult::Sent;
}

const AVFrame* VideoDecoder::receive() {
    if (!context_)
        return nullptr;
    for (;;) {
        av_frame_unref(frame_.get());
        if (avcodec_receive_frame(context_.get(), frame_.get()) < 0)
            return nullptr;
        const AVFrame* frame = frame_.get();
        if (frame->format == AV_PIX_FMT_VAAPI)
            frame = takeFromHardware();
        if (!frame)
            continue;  // a surface that could not be read is dropped
        noteSize(*frame);
        if (lastFrame_)
            lastFrame_->keep(*frame);
        return frame;
    }
}

const AVFrame* VideoDecoder::takeFromHardware() {
    av_frame_unref(memoryFrame_.get());
    if (av_hwframe_transfer_data(memoryFrame_.get(), frame_.get(), 0) < 0 ||
        av_frame_copy_props(memoryFrame_.get(), frame_.get()) < 0)
        return nullptr;
    return memoryFrame_.get();
}

void VideoDecoder::noteSize(const AVFrame& frame) {
    if (frame.width == frameWidth_.load() && frame.height == frameHeight_.load())
        return;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    if (onSizeChanged_)
        onSizeChanged_(frame.width, frame.height);
}

std::optional<SessionFailure> failureForRefusedPacket(VideoCodec codec, bool frameShown) {
    if (codec == VideoCodec::H265 && !frameShown)
        return SessionFailure::noH265;
    return std::nullopt;
}

}  // namespace zelvo
