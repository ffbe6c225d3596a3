#include "core/session/open_timeline.h"

namespace zelvo {

std::string_view openStepName(OpenStep step) {
    switch (step) {
        case OpenStep::outputReady:
            return "output ready";
        case OpenStep::attemptStarted:
            return "attempt started";
        case OpenStep::settingsPrepared:
            return "phone settings";
        case OpenStep::jarsRemoved:
            return "old copies removed";
        case OpenStep::pushed:
            return "push";
        case OpenStep::forwarded:
            return "forward";
        case OpenStep::serverStarted:
            return "server start";
        case OpenStep::videoConnected:
            return "video connect";
        case OpenStep::controlConnected:
            return "control connect";
        case OpenStep::headerRead:
            return "stream header";
        case OpenStep::decoderOpened:
            return "decoder open";
        case OpenStep::firstPacket:
            return "first packet";
        case OpenStep::firstDecoded:
            return "decode";
        case OpenStep::firstPresented:
            return "present";
    }
    return {};
}

void OpenTimeline::mark(OpenStep step) {
    marks_[static_cast<std::size_t>(step)].store(Clock::now().time_since_epoch().count(),
                                                 std::memory_order_release);
}

void OpenTimeline::startAttempt() {
    for (std::size_t i = static_cast<std::size_t>(OpenStep::attemptStarted); i < kOpenStepCount;
         ++i) {
        marks_[i].store(0, std::memory_order_relaxed);
    }
    connectTries_.store(0, std::memory_order_relaxed);
    mark(OpenStep::attemptStarted);
}

std::optional<OpenTimeline::Clock::time_point> OpenTimeline::at(OpenStep step) const {
    const Clock::rep ticks = marks_[static_cast<std::size_t>(step)].load(std::memory_order_acquire);
    if (ticks == 0)
        return std::nullopt;
    return Clock::time_point(Clock::duration(ticks));
}

}  // namespace zelvo
