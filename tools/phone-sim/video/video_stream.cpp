#include "tools/phone-sim/video/video_stream.h"

#include <algorithm>
#include <ctime>

#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/renderer.h"

namespace zelvo::sim {

namespace {

using Clock = std::chrono::steady_clock;

// The simulated display refreshes at 60 Hz: no more frames than that.
constexpr int kDisplayHz = 60;

RenderTime renderTime(int64_t animationMicros) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return RenderTime{animationMicros, local.tm_hour, local.tm_min};
}

// When the status bar clock next changes, on the steady clock.
Clock::time_point nextMinute() {
    auto wall = std::chrono::system_clock::now();
    auto next = std::chrono::ceil<std::chrono::minutes>(wall + std::chrono::milliseconds(1));
    return Clock::now() + (next - wall);
}

}  // namespace

VideoStream::VideoStream(int fd, VideoStreamSettings settings, PhoneMedia& phone)
    : settings_(std::move(settings)), phone_(phone), writer_(fd, nullptr), fd_(fd) {
}

void VideoStream::requestReset() {
    resetRequested_ = true;
    phone_.screen().wakeUp();
}

std::chrono::microseconds VideoStream::frameInterval() const {
    int fps = settings_.maxFps > 0 ? std::min(settings_.maxFps, kDisplayHz) : kDisplayHz;
    return std::chrono::microseconds(1'000'000 / fps);
}

std::string VideoStream::run(std::stop_token stop) {
    writer_ = PacketWriter(fd_, [this, stop] { return phone_.waitWhileStalled(stop); });
    while (!stop.stop_requested() && !writeFailed_) {
        ScreenSnapshot screen = phone_.screen().snapshot();
        VideoSize size = negotiatedVideoSize(screen.displaySize(), settings_.maxSize);
        bool keyFrame = false;
        if (!encoder_ || encoder_->size() != size) {
            if (std::string error = startSession(size); !error.empty())
                return error;
            resetRequested_ = false;
            keyFrame = true;
        } else if (resetRequested_.exchange(false)) {
            writeFailed_ = !writer_.writeConfig(configuration());
            keyFrame = true;
        }
        if (std::string error = sendFrame(screen, keyFrame, stop); !error.empty())
            return error;
        floodOnce();
        waitForNextFrame(screen, stop);
    }
    return {};
}

std::string VideoStream::startSession(VideoSize size) {
    encoder_.reset();
    auto opened =
        VideoEncoder::open({settings_.codec, size, settings_.bitRate, settings_.encoderThreads});
    if (!opened)
        return opened.error();
    encoder_ = std::move(opened.value());
    auto width = static_cast<uint32_t>(size.width);
    auto height = static_cast<uint32_t>(size.height);
    if (settings_.hostile == HostileMode::HugeFrame)
        width = height = kHugeFrameSide;
    writeFailed_ = !writer_.writeSession(width, height) || !writer_.writeConfig(configuration());
    return {};
}

std::vector<uint8_t> VideoStream::configuration() const {
    if (settings_.hostile == HostileMode::GarbageConfig)
        return garbageConfig();
    const auto& sets = encoder_->parameterSets();
    return {sets.begin(), sets.end()};
}

// tiny-packets: once the first frame is out, a million one-byte packets.
void VideoStream::floodOnce() {
    if (settings_.hostile != HostileMode::TinyPackets || flooded_ || writeFailed_)
        return;
    flooded_ = true;
    writeFailed_ = !writeTinyPackets(fd_, kTinyPacketCount, monotonicMicros());
    if (!writeFailed_ && settings_.onTinyPacketsWritten)
        settings_.onTinyPacketsWritten();
}

std::string VideoStream::sendFrame(const ScreenSnapshot& screen, bool keyFrame,
                                   std::stop_token stop) {
    if (writeFailed_ || stop.stop_requested())
        return {};
    // Frames keep to a fixed grid, like a display's refresh: the work of a
    // frame and late wake-ups do not stretch the period. After a pause the
    // grid starts again from now.
    auto now = Clock::now();
    bool onTime = now < nextFrame_ + frameInterval();
    nextFrame_ = (onTime ? nextFrame_ : now) + frameInterval();
    int64_t capture = monotonicMicros();
    if (animationOrigin_ < 0)
        animationOrigin_ = capture;
    if (!screen.still)
        animationMicros_ = capture - animationOrigin_;
    auto image = encoder_->image();
    if (!image)
        return image.error();
    renderScreen(screen, renderTime(animationMicros_), image.value());
    packets_.clear();
    if (auto encoded = encoder_->encode(capture, keyFrame, packets_); !encoded)
        return encoded.error();
    for (const EncodedPacket& packet : packets_) {
        if (!writer_.writeMedia(packet.ptsMicros, packet.keyFrame, packet.data)) {
            writeFailed_ = true;
            break;
        }
        if (settings_.onPacket)
            settings_.onPacket(
                {packet.ptsMicros, monotonicMicros(), packet.data.size(), packet.keyFrame});
    }
    return {};
}

void VideoStream::waitForNextFrame(const ScreenSnapshot& shown, std::stop_token stop) {
    ScreenModel& screen = phone_.screen();
    auto reset = [this] { return resetRequested_.load(); };
    if (shown.still) {
        // Nothing moves: wait for a change, a reset or the clock's next minute.
        screen.waitForChange(shown.generation, nextMinute(), stop, reset);
    }
    // Keep to the frame rate; changes in between are drawn together.
    while (!stop.stop_requested() && Clock::now() < nextFrame_)
        screen.waitForChange(screen.generation(), nextFrame_, stop, nullptr);
}

}  // namespace zelvo::sim
