#include "core/session/recording/audio_packet_reader.h"

#include "core/platform/big_endian.h"
#include "core/platform/socket.h"
#include "core/session/recording/recording_server.h"
#include "core/session/video/video_packet_reader.h"

namespace zelvo {
namespace {

constexpr uint32_t kMaxConfig = 4095;
constexpr uint32_t kMaxPacket = 0x100000;

}  // namespace

std::vector<uint8_t> AudioPacketReader::readConfiguration() {
    uint8_t codec[4];
    if (!platform::recvExact(fd_, codec, sizeof codec) ||
        readBigEndian<uint32_t>(codec) != recording::kCodecAac)
        return {};
    const auto packet = next();
    if (!packet || !packet->config || packet->payload.size() > kMaxConfig)
        return {};
    return {packet->payload.begin(), packet->payload.end()};
}

std::optional<AudioPacketReader::Packet> AudioPacketReader::next() {
    uint8_t header[video::kHeaderSize];
    if (!platform::recvExact(fd_, header, sizeof header))
        return std::nullopt;
    const uint64_t word = readBigEndian<uint64_t>(header);
    const uint32_t length = readBigEndian<uint32_t>(header + 8);
    if ((word & video::kSessionFlag) != 0 || length == 0 || length > kMaxPacket)
        return std::nullopt;
    payload_.resize(length);
    if (!platform::recvExact(fd_, payload_.data(), length))
        return std::nullopt;
    return Packet{payload_, static_cast<int64_t>(word & video::kPtsMask),
                  (word & video::kConfigFlag) != 0};
}

}  // namespace zelvo
