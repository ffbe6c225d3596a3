#include "tools/phone-sim/video/audio_stream.h"

#include <chrono>

#include "tools/phone-sim/video/audio_encoder.h"
#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/stream_format.h"

namespace zelvo::sim {

AudioStream::AudioStream(int fd, int64_t bitRate, PhoneMedia& phone)
    : fd_(fd), bitRate_(bitRate), phone_(phone) {
}

std::string AudioStream::run(std::stop_token stop) {
    auto opened = AudioEncoder::open(bitRate_);
    if (!opened)
        return opened.error();
    AudioEncoder& encoder = *opened.value();
    PacketWriter writer(fd_, [this, stop] { return phone_.waitWhileStalled(stop); });
    if (!writer.writeConfig(encoder.audioSpecificConfig()))
        return {};
    const int64_t startMicros = monotonicMicros();
    const auto startSteady = std::chrono::steady_clock::now();
    int64_t samples = 0;
    std::vector<EncodedPacket> packets;
    while (!stop.stop_requested()) {
        // A frame exists once its last sample was "played".
        samples += encoder.frameSamples();
        auto due = startSteady +
                   std::chrono::microseconds(samples * 1'000'000 / AudioEncoder::kSampleRate);
        if (!sleepUntil(due, stop))
            break;
        packets.clear();
        if (auto encoded = encoder.encodeNextFrame(packets); !encoded)
            return encoded.error();
        for (const EncodedPacket& packet : packets) {
            if (!writer.writeMedia(startMicros + packet.ptsMicros, false, packet.data))
                return {};
        }
    }
    return {};
}

}  // namespace zelvo::sim
