// The phone's video socket: packets until the stream ends or is refused.
#include <cstdint>
#include <variant>

#include "core/session/video/video_packet_reader.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const platform::UniqueFd fd = fuzz::socketWith(data, size);
    if (!fd)
        return 0;
    VideoPacketReader reader(fd.get());
    for (;;) {
        const VideoPacket packet = reader.next();
        if (std::holds_alternative<SessionFailure>(packet))
            break;
        if (const auto* media = std::get_if<MediaPacket>(&packet)) {
            // The payload is the tail of what goes to the decoder.
            fuzz::check(media->payload.size() <= media->data.size() &&
                        media->data.data() + (media->data.size() - media->payload.size()) ==
                            media->payload.data());
        }
    }
    return 0;
}
