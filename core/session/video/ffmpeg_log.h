#pragma once

namespace zelvo {

// Sends FFmpeg's own log (av_log) into the session layer's category
// "zelvo.session": errors and warnings as warnings, the rest as info or
// debug, one message a line. Once per process; later calls do nothing.
void routeFfmpegLogToSession();

}  // namespace zelvo
