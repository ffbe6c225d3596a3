#include "core/plugin/argument_readers.h"

namespace zelvo {

SessionOptions sessionOptions(const contract::OpenMirrorRequest& request) {
    return {
        .maxSize = request.maxSize,
        .fps = request.fps,
        .bitrate = request.bitrate,
        .h265 = request.h265,
        .stayAwake = request.stayAwake,
        .live = request.live,
    };
}

}  // namespace zelvo
