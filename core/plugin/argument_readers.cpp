#include "core/plugin/argument_readers.h"

namespace zelvo {

SessionOptions sessionOptions(const contract::OpenMirrorRequest& request) {
    return {
        .maxSize = request.maxSize,
        .fps = request.fps,
        .bitrate = request.bitrate,
        .h265 = request.h265,
        .stayAwake = request.stayAwake,
        .live = liveOptions(request.live),
    };
}

LiveOptions liveOptions(const contract::LiveOptions& options) {
    return {
        .control = options.control,
        .screenOff = options.screenOff,
        .clipboardSync = options.clipboardSync,
        .showTouches = options.showTouches,
        .audio = options.audio,
        .alwaysOnTop = options.alwaysOnTop,
    };
}

}  // namespace zelvo
