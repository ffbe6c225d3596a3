#include "core/session/video/ffmpeg_log.h"

#include <chrono>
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

// A phone that streams garbage makes the decoder complain about every
// packet, up to thousands a second: each thread logs at most this many
// warnings a second and counts the rest.
constexpr int kWarningsPerSecond = 10;

struct WarningBudget {
    std::chrono::steady_clock::time_point secondStart;
    int logged = 0;
    long dropped = 0;
};
thread_local WarningBudget warningBudget;

bool warningAllowed() {
    WarningBudget& budget = warningBudget;
    const auto now = std::chrono::steady_clock::now();
    if (now - budget.secondStart >= std::chrono::seconds(1)) {
        if (budget.dropped > 0)
            qCWarning(lcSession, "ffmpeg: %ld more warnings not logged", budget.dropped);
        budget = {now, 0, 0};
    }
    if (budget.logged < kWarningsPerSecond) {
        ++budget.logged;
        return true;
    }
    ++budget.dropped;
    return false;
}

void logLine(int level, const std::string& line) {
    if (level <= AV_LOG_WARNING && !warningsAsInfo) {
        if (warningAllowed())
            qCWarning(lcSession, "ffmpeg: %s", line.c_str());
        return;
    }
    if (level <= AV_LOG_INFO)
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
