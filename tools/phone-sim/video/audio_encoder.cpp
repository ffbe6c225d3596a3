#include "tools/phone-sim/video/audio_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace zelvo::sim {

namespace {

constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.2;

// The two-byte AudioSpecificConfig at the start of the encoder's extradata:
// object type (5 bits), sampling frequency index (4), channel configuration
// (4), three zero flags. FFmpeg may append an explicit "no SBR" extension;
// the PC wants the plain form, 11 90 for AAC-LC, 48 kHz, stereo.
std::vector<uint8_t> plainAudioSpecificConfig(const uint8_t* extradata, int size) {
    return std::vector<uint8_t>(extradata, extradata + std::min(size, 2));
}

}  // namespace

Result<std::unique_ptr<AudioEncoder>> AudioEncoder::open(int64_t bitRate) {
    using R = Result<std::unique_ptr<AudioEncoder>>;
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return R::failure("AAC encoder not available");
    std::unique_ptr<AudioEncoder> encoder(new AudioEncoder());
    encoder->context_.reset(avcodec_alloc_context3(codec));
    encoder->frame_.reset(av_frame_alloc());
    encoder->packet_.reset(av_packet_alloc());
    AVCodecContext* c = encoder->context_.get();
    if (!c || !encoder->frame_ || !encoder->packet_)
        return R::failure("out of memory");
    c->sample_rate = kSampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = bitRate;
    c->profile = FF_PROFILE_AAC_LOW;
    c->time_base = AVRational{1, kSampleRate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the config goes out of band
    if (avcodec_open2(c, codec, nullptr) < 0)
        return R::failure("cannot open the AAC encoder");
    if (!c->extradata || c->extradata_size < 2)
        return R::failure("the AAC encoder gave no AudioSpecificConfig");
    encoder->config_ = plainAudioSpecificConfig(c->extradata, c->extradata_size);

    AVFrame* f = encoder->frame_.get();
    f->format = c->sample_fmt;
    f->nb_samples = c->frame_size;
    f->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
        return R::failure("cannot allocate an audio frame");
    return R(std::move(encoder));
}

int AudioEncoder::frameSamples() const {
    return context_->frame_size;
}

void AudioEncoder::fillTone(AVFrame* frame) {
    for (int i = 0; i < frame->nb_samples; ++i) {
        double t = double(nextSample_ + i) / kSampleRate;
        auto sample = static_cast<float>(kToneLevel * std::sin(2 * std::numbers::pi * kToneHz * t));
        for (int ch = 0; ch < kChannels; ++ch)
            reinterpret_cast<float*>(frame->data[ch])[i] = sample;
    }
}

Result<bool> AudioEncoder::encodeNextFrame(std::vector<EncodedPacket>& out) {
    AVFrame* f = frame_.get();
    if (av_frame_make_writable(f) < 0)
        return Result<bool>::failure("audio frame not writable");
    fillTone(f);
    f->pts = nextSample_;
    nextSample_ += f->nb_samples;
    if (avcodec_send_frame(context_.get(), f) < 0)
        return Result<bool>::failure("audio encoding failed");
    for (;;) {
        int rc = avcodec_receive_packet(context_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return Result<bool>::failure("audio encoding failed");
        AVPacket* p = packet_.get();
        int64_t micros = std::max<int64_t>(0, p->pts) * 1'000'000 / kSampleRate;
        out.push_back(
            EncodedPacket{std::vector<uint8_t>(p->data, p->data + p->size), micros, true});
        av_packet_unref(p);
    }
}

}  // namespace zelvo::sim
