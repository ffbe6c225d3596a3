#include "tools/phone-sim/video/video_encoder.h"

#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace zelvo::sim {

namespace {

std::string ffmpegError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

const char* encoderName(VideoCodec codec) {
    return codec == VideoCodec::H265 ? "libx265" : "libx264";
}

// Private options of the two encoders. forced-idr turns a requested key frame
// into an IDR picture, which a decoder can start from.
void setEncoderOptions(AVCodecContext* context, VideoCodec codec, int threads) {
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set_int(context->priv_data, "forced-idr", 1, 0);
    if (codec == VideoCodec::H265) {
        std::string params =
            "log-level=error:bframes=0:frame-threads=1:pools=" + std::to_string(threads);
        av_opt_set(context->priv_data, "x265-params", params.c_str(), 0);
    }
}

}  // namespace

void quietFfmpegLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

Result<std::unique_ptr<VideoEncoder>> VideoEncoder::open(const VideoEncoderConfig& config) {
    using R = Result<std::unique_ptr<VideoEncoder>>;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName(config.codec));
    if (!codec)
        return R::failure(std::string("encoder not available: ") + encoderName(config.codec));
    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
    encoder->size_ = config.size;
    encoder->context_.reset(avcodec_alloc_context3(codec));
    encoder->frame_.reset(av_frame_alloc());
    encoder->packet_.reset(av_packet_alloc());
    AVCodecContext* c = encoder->context_.get();
    if (!c || !encoder->frame_ || !encoder->packet_)
        return R::failure("out of memory");
    c->width = config.size.width;
    c->height = config.size.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // Presentation times are CLOCK_MONOTONIC microseconds; frames come only
    // when the screen changes, at most at the display's 60 Hz.
    c->time_base = AVRational{1, 1'000'000};
    c->framerate = AVRational{60, 1};
    c->bit_rate = config.bitRate;
    c->max_b_frames = 0;
    c->gop_size = 600;  // a key frame every 10 s of continuous motion at most
    c->thread_count = config.threads;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_LOW_DELAY;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    setEncoderOptions(c, config.codec, config.threads);
    if (int rc = avcodec_open2(c, codec, nullptr); rc < 0)
        return R::failure(ffmpegError("cannot open the video encoder", rc));
    if (!c->extradata || c->extradata_size <= 0)
        return R::failure("the video encoder gave no parameter sets");
    encoder->parameterSets_.assign(c->extradata, c->extradata + c->extradata_size);

    AVFrame* f = encoder->frame_.get();
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    if (int rc = av_frame_get_buffer(f, 0); rc < 0)
        return R::failure(ffmpegError("cannot allocate a video frame", rc));
    return R(std::move(encoder));
}

Result<YuvImage> VideoEncoder::image() {
    AVFrame* f = frame_.get();
    if (int rc = av_frame_make_writable(f); rc < 0)
        return Result<YuvImage>::failure(ffmpegError("video frame not writable", rc));
    YuvImage image;
    for (int i = 0; i < 3; ++i) {
        image.planes[i] = f->data[i];
        image.strides[i] = f->linesize[i];
    }
    image.width = f->width;
    image.height = f->height;
    return image;
}

Result<bool> VideoEncoder::encode(int64_t ptsMicros, bool forceKeyFrame,
                                  std::vector<EncodedPacket>& out) {
    AVFrame* f = frame_.get();
    f->pts = ptsMicros;
    f->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (int rc = avcodec_send_frame(context_.get(), f); rc < 0)
        return Result<bool>::failure(ffmpegError("video encoding failed", rc));
    return drain(out);
}

Result<bool> VideoEncoder::drain(std::vector<EncodedPacket>& out) {
    for (;;) {
        int rc = avcodec_receive_packet(context_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return Result<bool>::failure(ffmpegError("video encoding failed", rc));
        AVPacket* p = packet_.get();
        out.push_back(EncodedPacket{std::vector<uint8_t>(p->data, p->data + p->size), p->pts,
                                    (p->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(p);
    }
}

}  // namespace zelvo::sim
