#include "tests/phonesim/video/stream_client.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim::test {

namespace {

bool waitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1;
}

uint64_t be(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::optional<std::vector<uint8_t>> StreamClient::readBytes(size_t n,
                                                            std::chrono::milliseconds timeout) {
    std::vector<uint8_t> bytes(n);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t done = 0;
    while (done < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || !waitReadable(fd_.get(), left))
            return std::nullopt;
        ssize_t got = readSome(fd_.get(), std::span(bytes).subspan(done));
        if (got <= 0)
            return std::nullopt;
        done += static_cast<size_t>(got);
    }
    return bytes;
}

std::optional<StreamPacket> StreamClient::readPacket(std::chrono::milliseconds timeout) {
    auto header = readBytes(12, timeout);
    if (!header)
        return std::nullopt;
    const uint8_t* h = header->data();
    StreamPacket packet;
    uint64_t word = be(h, 8);
    packet.session = (word >> 63) & 1;
    if (packet.session) {
        packet.width = static_cast<uint32_t>(be(h + 4, 4));
        packet.height = static_cast<uint32_t>(be(h + 8, 4));
        return packet;
    }
    packet.config = (word >> 62) & 1;
    packet.keyFrame = (word >> 61) & 1;
    packet.ptsMicros = static_cast<int64_t>(word & ((uint64_t{1} << 61) - 1));
    auto payload = readBytes(static_cast<size_t>(be(h + 8, 4)), std::chrono::seconds(5));
    if (!payload)
        return std::nullopt;
    packet.payload = std::move(*payload);
    return packet;
}

bool StreamClient::closedWithin(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t sink[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || !waitReadable(fd_.get(), left))
            return false;
        if (::read(fd_.get(), sink, sizeof sink) <= 0)
            return true;
    }
}

bool StreamClient::send(const std::vector<uint8_t>& bytes) {
    return writeAll(fd_.get(), bytes);
}

TestDecoder::TestDecoder(AVCodecID codec) {
    const AVCodec* decoder = avcodec_find_decoder(codec);
    context_.reset(avcodec_alloc_context3(decoder));
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context_->thread_count = 1;
    avcodec_open2(context_.get(), decoder, nullptr);
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
}

std::vector<Picture> TestDecoder::feed(const StreamPacket& packet) {
    std::vector<Picture> pictures;
    if (packet.session)
        return pictures;
    if (packet.config) {
        pendingConfig_ = packet.payload;
        if (context_->codec_type == AVMEDIA_TYPE_AUDIO) {
            // Audio decoders take the AudioSpecificConfig as extradata.
            context_.reset();
            const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_AAC);
            context_.reset(avcodec_alloc_context3(decoder));
            context_->extradata = static_cast<uint8_t*>(
                av_mallocz(packet.payload.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(context_->extradata, packet.payload.data(), packet.payload.size());
            context_->extradata_size = static_cast<int>(packet.payload.size());
            avcodec_open2(context_.get(), decoder, nullptr);
            pendingConfig_.clear();
        }
        return pictures;
    }
    std::vector<uint8_t> bytes = std::move(pendingConfig_);
    pendingConfig_.clear();
    bytes.insert(bytes.end(), packet.payload.begin(), packet.payload.end());
    av_new_packet(packet_.get(), static_cast<int>(bytes.size()));
    std::memcpy(packet_->data, bytes.data(), bytes.size());
    packet_->pts = packet_->dts = packet.ptsMicros;
    int rc = avcodec_send_packet(context_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (rc < 0)
        return pictures;
    while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
        AVFrame* f = frame_.get();
        if (context_->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++audioFrames_;
            sampleRate_ = f->sample_rate;
            channels_ = f->ch_layout.nb_channels;
        } else {
            Picture picture{f->width, f->height, {}, {}, {}};
            for (int row = 0; row < f->height; ++row)
                picture.y.insert(picture.y.end(), f->data[0] + row * f->linesize[0],
                                 f->data[0] + row * f->linesize[0] + f->width);
            for (int row = 0; row < f->height / 2; ++row) {
                picture.u.insert(picture.u.end(), f->data[1] + row * f->linesize[1],
                                 f->data[1] + row * f->linesize[1] + f->width / 2);
                picture.v.insert(picture.v.end(), f->data[2] + row * f->linesize[2],
                                 f->data[2] + row * f->linesize[2] + f->width / 2);
            }
            pictures.push_back(std::move(picture));
        }
        av_frame_unref(f);
    }
    return pictures;
}

}  // namespace zelvo::sim::test
