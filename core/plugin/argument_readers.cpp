#include "core/plugin/argument_readers.h"

namespace zelvo {

SessionOptions sessionOptions(const contract::OpenMirrorRequest& request) {
    return {
        .maxSize = request.maxSize,
        .fps = request.fps,
        .bitrate = request.bitrate,
        .h265 = request.h265,
        .despierto = request.stayAwake,
        .live = liveOptions(request.live),
    };
}

LiveOptions liveOptions(const contract::LiveOptions& options) {
    return {
        .control = options.control,
        .apagar = options.screenOff,
        .portapapeles = options.clipboardSync,
        .toques = options.showTouches,
        .audio = options.audio,
        .encima = options.alwaysOnTop,
    };
}

}  // namespace zelvo
