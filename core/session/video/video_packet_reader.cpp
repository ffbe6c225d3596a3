#include "core/session/video/video_packet_reader.h"

#include <chrono>
#include <utility>

#include "core/platform/big_endian.h"
#include "core/platform/socket.h"
#include "core/session/session_failure.h"
#include "core/session/video/frame_sink.h"

namespace zelvo {
namespace {

// One frame at 60 fps.
constexpr std::chrono::milliseconds kFrameTime{17};

}  // namespace

VideoPacket VideoPacketReader::next() {
    redrawUntilReadable();
    uint8_t header[video::kHeaderSize];
    if (!platform::recvExact(fd_, header, sizeof header))
        return SessionFailure::phoneDisconnected;
    const uint64_t word = readBigEndian<uint64_t>(header);
    const uint32_t length = readBigEndian<uint32_t>(header + 8);

    if (word & video::kSessionFlag) {
        sessionWidth_ = readBigEndian<uint32_t>(header + 4);
        sessionHeight_ = length;
        return SessionPacket{sessionWidth_, sessionHeight_};
    }
    if (length == 0 || length > video::kMaxPayload)
        return SessionFailure::invalidVideoData;

    packet_.clear();
    if (word & video::kConfigFlag) {
        if (!receiveInto(packet_, 0, length))
            return SessionFailure::phoneDisconnected;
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
        return SessionFailure::phoneDisconnected;
    const std::span<const uint8_t> data(packet_);
    MediaPacket media{data, data.subspan(offset), static_cast<int64_t>(word & video::kPtsMask),
                      (word & video::kKeyFrameFlag) != 0};
    if (listener_)
        listener_->onMediaPacket(media.payload, media.pts, media.keyFrame);
    return media;
}

// Between packets: each resize of the video area while the phone sends
// nothing draws the last frame again. A frame that comes within one frame's
// time of the resize is drawn at the new size anyway, so while the phone
// streams a live resize costs no extra drawing; once bytes come, a pending
// request is dropped for the same reason.
void VideoPacketReader::redrawUntilReadable() {
    const platform::WakeEvent* requests = sink_ ? sink_->redrawRequests() : nullptr;
    if (!requests)
        return;
    while (!platform::waitForSocketOrWake(fd_, requests->fd())) {
        if (!requests->take())
            continue;
        if (platform::waitReadable(fd_, kFrameTime))
            break;
        (void)sink_->redraw();
    }
    (void)requests->take();
}

bool VideoPacketReader::mediaPacketWaiting() const {
    uint8_t header[video::kHeaderSize];
    const std::size_t waiting = platform::peekWaiting(fd_, header);
    if (waiting < sizeof header)
        return false;
    const uint64_t word = readBigEndian<uint64_t>(header);
    const uint32_t length = readBigEndian<uint32_t>(header + 8);
    return (word & (video::kSessionFlag | video::kConfigFlag)) == 0 &&
           waiting - sizeof header >= length;
}

bool VideoPacketReader::receiveInto(std::vector<uint8_t>& buffer, std::size_t offset,
                                    uint32_t length) {
    // Only called after the length passed the bound check, so a hostile
    // header cannot make the buffer grow beyond kMaxPayload per packet.
    buffer.resize(offset + length);
    return platform::recvExact(fd_, buffer.data() + offset, length);
}

}  // namespace zelvo
