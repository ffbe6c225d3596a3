#include "core/session/video/video_packet_reader.h"

#include <utility>

#include "core/platform/socket.h"
#include "core/session/video/video_failures.h"

namespace zelvo {

namespace {

uint32_t readBigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
           uint32_t{bytes[3]};
}

uint64_t readBigEndian64(const uint8_t* bytes) {
    return uint64_t{readBigEndian32(bytes)} << 32 | readBigEndian32(bytes + 4);
}

}  // namespace

VideoPacket VideoPacketReader::next() {
    uint8_t header[video::kHeaderSize];
    if (!platform::recvExact(fd_, header, sizeof header))
        return video::kPhoneDisconnected;
    const uint64_t word = readBigEndian64(header);
    const uint32_t length = readBigEndian32(header + 8);

    if (word & video::kSessionFlag) {
        sessionWidth_ = readBigEndian32(header + 4);
        sessionHeight_ = length;
        return SessionPacket{sessionWidth_, sessionHeight_};
    }
    if (length == 0 || length > video::kMaxPayload)
        return video::kInvalidVideoData;

    packet_.clear();
    if (word & video::kConfigFlag) {
        if (!receiveInto(packet_, 0, length))
            return video::kPhoneDisconnected;
        if (listener_)
            listener_->onConfiguration(packet_, sessionWidth_, sessionHeight_);
        // Keep it pending; a configuration that was still pending is dropped.
        std::swap(packet_, pendingConfig_);
        return ConfigurationPacket{pendingConfig_};
    }

    // The pending configuration (if any) becomes the head of this packet and
    // is used up; the payload follows it.
    std::swap(packet_, pendingConfig_);
    const std::size_t offset = packet_.size();
    if (!receiveInto(packet_, offset, length))
        return video::kPhoneDisconnected;
    const std::span<const uint8_t> data(packet_);
    MediaPacket media{data, data.subspan(offset), static_cast<int64_t>(word & video::kPtsMask),
                      (word & video::kKeyFrameFlag) != 0};
    if (listener_)
        listener_->onMediaPacket(media.payload, media.pts, media.keyFrame);
    return media;
}

bool VideoPacketReader::receiveInto(std::vector<uint8_t>& buffer, std::size_t offset,
                                    uint32_t length) {
    // Only called after the length passed the bound check, so a hostile
    // header cannot make the buffer grow beyond kMaxPayload per packet.
    buffer.resize(offset + length);
    return platform::recvExact(fd_, buffer.data() + offset, length);
}

}  // namespace zelvo
