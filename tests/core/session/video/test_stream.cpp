#include "tests/core/session/video/test_stream.h"

#include <cstring>
#include <string>

#include "core/platform/ffmpeg_handles.h"
#include "core/session/video/video_packet_reader.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace zelvo::test {

namespace {

constexpr int kFps = 60;

void appendBigEndian(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

bool drain(AVCodecContext* encoder, AVPacket* packet, EncodedStream& stream) {
    for (;;) {
        const int result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        stream.packets.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->size),
                                  packet->pts * 1000000 / kFps,
                                  (packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet);
    }
}

}  // namespace

std::optional<EncodedStream> encodeStream(VideoCodec codec, int width, int height, int frames,
                                          const FrameFiller& fill, int slices) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoderCodec =
        avcodec_find_encoder_by_name(codec == VideoCodec::H265 ? "libx265" : "libx264");
    if (!encoderCodec)
        return std::nullopt;
    CodecContextPtr encoder(avcodec_alloc_context3(encoderCodec));
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!encoder || !packet || !frame)
        return std::nullopt;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = {1, kFps};
    encoder->framerate = {kFps, 1};
    encoder->gop_size = kFps;
    encoder->max_b_frames = 0;
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
    av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
    if (codec == VideoCodec::H265)
        av_opt_set(encoder->priv_data, "x265-params", "log-level=none", 0);
    if (codec == VideoCodec::H264 && slices > 0) {
        // Sliced threads would raise the count to the number of threads.
        const std::string params = "sliced-threads=0:slices=" + std::to_string(slices);
        av_opt_set(encoder->priv_data, "x264-params", params.c_str(), 0);
    }
    if (avcodec_open2(encoder.get(), encoderCodec, nullptr) < 0)
        return std::nullopt;

    EncodedStream stream;
    stream.width = width;
    stream.height = height;
    stream.config.assign(encoder->extradata, encoder->extradata + encoder->extradata_size);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return std::nullopt;
    for (int i = 0; i < frames; ++i) {
        if (av_frame_make_writable(frame.get()) < 0)
            return std::nullopt;
        fill(*frame, i);
        frame->pts = i;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0 ||
            !drain(encoder.get(), packet.get(), stream))
            return std::nullopt;
    }
    if (avcodec_send_frame(encoder.get(), nullptr) < 0 ||
        !drain(encoder.get(), packet.get(), stream))
        return std::nullopt;
    return stream;
}

FrameFiller solidColour(uint8_t y, uint8_t u, uint8_t v) {
    return [y, u, v](AVFrame& frame, int) {
        const uint8_t values[3] = {y, u, v};
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
            for (int row = 0; row < rows; ++row)
                std::memset(frame.data[plane] + row * frame.linesize[plane], values[plane],
                            static_cast<std::size_t>(frame.linesize[plane]));
        }
    };
}

std::vector<uint8_t> sessionPacket(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes;
    appendBigEndian(bytes, video::kSessionFlag >> 32, 4);
    appendBigEndian(bytes, width, 4);
    appendBigEndian(bytes, height, 4);
    return bytes;
}

std::vector<uint8_t> dataPacket(uint64_t flags, int64_t pts, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes;
    appendBigEndian(bytes, flags | static_cast<uint64_t>(pts), 8);
    appendBigEndian(bytes, payload.size(), 4);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> wireBytes(const EncodedStream& stream) {
    std::vector<uint8_t> bytes =
        sessionPacket(static_cast<uint32_t>(stream.width), static_cast<uint32_t>(stream.height));
    const auto append = [&bytes](const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    };
    append(dataPacket(video::kConfigFlag, 0, stream.config));
    for (const EncodedPacket& packet : stream.packets)
        append(dataPacket(packet.keyFrame ? video::kKeyFrameFlag : 0, packet.pts, packet.payload));
    return bytes;
}

}  // namespace zelvo::test

// libx265 3.5 keeps a few of its encoder's buffers after the encoder is
// closed; LeakSanitizer (sanitizer builds) must not blame the tests for them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}
