#include "core/plugin/video_info.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/platform/ffmpeg_handles.h"
#include "core/session/video/ffmpeg_log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zelvo {
namespace {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;

// The frame shown as the thumbnail: the first one at or after a tenth of the
// file, at most one second in, which skips a black first frame.
constexpr int64_t kThumbnailMaxOffsetUs = 1'000'000;

InputPtr openInput(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    InputPtr input(raw);
    // Some containers (MP4 with MPEG-4 video among them) leave the picture
    // size to the stream itself; a short probe fills it in. A probe that
    // fails (a damaged or cut file) still leaves what the container said.
    avformat_find_stream_info(input.get(), nullptr);
    return input;
}

CodecContextPtr openDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// Decodes frames of the stream until one reaches `targetPts` (in the stream's
// time base); the last decoded frame when none does.
FramePtr decodeFrameAt(AVFormatContext& input, int streamIndex, AVCodecContext& decoder,
                       int64_t targetPts) {
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr best;
    if (!packet || !frame)
        return nullptr;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = av_read_frame(&input, packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(&decoder, nullptr);
            } else if (packet->stream_index == streamIndex) {
                avcodec_send_packet(&decoder, packet.get());
                av_packet_unref(packet.get());
            } else {
                av_packet_unref(packet.get());
                continue;
            }
        }
        int received = 0;
        while ((received = avcodec_receive_frame(&decoder, frame.get())) >= 0) {
            best = FramePtr(av_frame_clone(frame.get()));
            av_frame_unref(frame.get());
            if (best && (best->best_effort_timestamp == AV_NOPTS_VALUE ||
                         best->best_effort_timestamp >= targetPts))
                return best;
        }
        if (draining || received == AVERROR_EOF)
            return best;
    }
}

// Scales the frame to fit the thumbnail box and converts it to BGRA.
void makeThumbnail(const AVFrame& frame, VideoInfo& info) {
    if (frame.width <= 0 || frame.height <= 0)
        return;
    const double scale = static_cast<double>(kThumbnailBox) / std::max(frame.width, frame.height);
    const int width = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
    ScalerPtr scaler(sws_getContext(frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), width, height,
                                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        height)
        return;
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4)
        pixels[alpha] = 255;
    info.thumbnailWidth = width;
    info.thumbnailHeight = height;
    info.thumbnail = std::move(pixels);
}

void readThumbnail(AVFormatContext& input, VideoInfo& info) {
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return;
    const AVStream& stream = *input.streams[index];
    CodecContextPtr decoder = openDecoder(stream);
    if (!decoder)
        return;
    const int64_t offsetUs = std::min(info.durationMs * 100, kThumbnailMaxOffsetUs);
    const int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    const int64_t target =
        start + av_rescale_q(offsetUs, AVRational{1, AV_TIME_BASE}, stream.time_base);
    if (offsetUs > 0)
        av_seek_frame(&input, index, target, AVSEEK_FLAG_BACKWARD);
    if (FramePtr frame = decodeFrameAt(input, index, *decoder, target))
        makeThumbnail(*frame, info);
}

}  // namespace

VideoInfo readVideoInfo(const std::string& path) {
    const FfmpegWarningsAsInfo userFile;
    VideoInfo info;
    InputPtr input = openInput(path);
    if (!input)
        return info;
    if (input->duration > 0)
        info.durationMs = input->duration / 1000;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters& parameters = *input->streams[i]->codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
            info.width = parameters.width;
            info.height = parameters.height;
        }
    }
    readThumbnail(*input, info);
    return info;
}

}  // namespace zelvo
