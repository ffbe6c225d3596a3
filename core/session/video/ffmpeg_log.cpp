#include "core/session/video/ffmpeg_log.h"

#include <cstdarg>
#include <mutex>
#include <string>
#include <utility>

#include "core/session/session_log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace zelvo {
namespace {

// FFmpeg may hand over a line in pieces; each thread keeps its unfinished one.
thread_local std::string pendingLine;
thread_local int printPrefix = 1;
thread_local bool warningsAsInfo = false;

void logLine(int level, const std::string& line) {
    if (level <= AV_LOG_WARNING && !warningsAsInfo)
        qCWarning(lcSession, "ffmpeg: %s", line.c_str());
    else if (level <= AV_LOG_INFO)
        qCInfo(lcSession, "ffmpeg: %s", line.c_str());
    else
        qCDebug(lcSession, "ffmpeg: %s", line.c_str());
}

void ffmpegLog(void* context, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level())
        return;
    char text[1024];
    av_log_format_line2(context, level, format, arguments, text, sizeof text, &printPrefix);
    pendingLine += text;
    std::size_t end;
    while ((end = pendingLine.find('\n')) != std::string::npos) {
        if (end > 0)
            logLine(level, pendingLine.substr(0, end));
        pendingLine.erase(0, end + 1);
    }
}

}  // namespace

FfmpegWarningsAsInfo::FfmpegWarningsAsInfo() : previous_(std::exchange(warningsAsInfo, true)) {
}

FfmpegWarningsAsInfo::~FfmpegWarningsAsInfo() {
    warningsAsInfo = previous_;
}

void routeFfmpegLogToSession() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&ffmpegLog); });
}

}  // namespace zelvo
