#include "tools/phone-sim/video/control_session.h"

#include <array>
#include <vector>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

ControlSession::ControlSession(int fd, ServerEnvironment& environment, PhoneMedia& phone,
                               DeviceMessageWriter& deviceMessages,
                               std::function<void()> resetVideo)
    : fd_(fd),
      environment_(environment),
      phone_(phone),
      deviceMessages_(deviceMessages),
      resetVideo_(std::move(resetVideo)) {
}

std::string ControlSession::run(std::stop_token stop) {
    std::vector<uint8_t> pending;
    std::array<uint8_t, 16 * 1024> chunk{};
    while (!stop.stop_requested()) {
        ssize_t n = readSome(fd_, chunk);
        if (n <= 0)
            return {};
        pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
        size_t used = 0;
        for (;;) {
            DecodeResult result = decodeControlMessage(std::span(pending).subspan(used));
            if (result.status == DecodeResult::Status::Invalid)
                return result.error;
            if (result.status == DecodeResult::Status::NeedMore)
                break;
            used += result.consumed;
            environment_.logEvent(describeControlMessage(result.message));
            apply(result.message);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    }
    return {};
}

void ControlSession::apply(const ControlMessage& message) {
    ScreenModel& screen = phone_.screen();
    std::visit(Overloaded{
                   [&](const KeyMessage& m) { screen.key(m.action, m.keyCode, m.metaState); },
                   [&](const TextMessage& m) { screen.insertText(m.text); },
                   [&](const TouchMessage& m) {
                       screen.touch(m.action, static_cast<int64_t>(m.pointerId), m.x, m.y,
                                    m.frameWidth, m.frameHeight);
                   },
                   [&](const ScrollMessage& m) { screen.scroll(m.vertical); },
                   [&](const BackOrScreenOnMessage& m) { screen.backOrScreenOn(m.action); },
                   [&](const GetClipboardMessage& m) {
                       // Answered here, once; not announced to clipboard sync.
                       deviceMessages_.sendClipboard(screen.copyText(m.copyKey == 2, false));
                   },
                   [&](const SetClipboardMessage& m) {
                       screen.setClipboard(m.text, m.paste);
                       if (m.sequence != 0)
                           deviceMessages_.sendClipboardAck(m.sequence);
                   },
                   [&](const SetDisplayPowerMessage& m) { screen.setDisplayPower(m.on); },
                   [&](const RotateDeviceMessage&) { screen.rotateDevice(); },
                   [&](const ResetVideoMessage&) {
                       if (resetVideo_)
                           resetVideo_();
                   },
               },
               message);
}

}  // namespace zelvo::sim
