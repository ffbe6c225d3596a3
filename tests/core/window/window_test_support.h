#pragma once

// A fake session for phone window tests: its control channel writes into one
// end of a socket pair, and the test reads and decodes the exact bytes the
// phone would get from the other end.

#include <poll.h>
#include <sys/socket.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/big_endian.h"
#include "core/session/control_channel.h"
#include "core/session/session_window.h"

namespace zelvo::test {

// One decoded control message.
struct Sent {
    uint8_t type = 0;
    uint8_t action = 0;    // key, touch, back: 0 down, 1 up, 2 move
    uint64_t pointer = 0;  // touch
    int32_t x = 0, y = 0;  // touch, scroll
    int frameWidth = 0, frameHeight = 0;
    int32_t key = 0, repeat = 0, meta = 0;  // key event
    std::string text;                       // text, set clipboard
    bool paste = false;                     // set clipboard
    int copyKey = 0;                        // get clipboard: 1 copy, 2 cut
    int16_t horizontal = 0, vertical = 0;   // scroll, fixed point (2048 = one notch)
};

inline Sent keyEvent(int action, int32_t key, int32_t repeat = 0, int32_t meta = 0) {
    Sent s;
    s.type = control::kTypeKeyEvent;
    s.action = static_cast<uint8_t>(action);
    s.key = key;
    s.repeat = repeat;
    s.meta = meta;
    return s;
}

inline bool operator==(const Sent& a, const Sent& b) {
    return a.type == b.type && a.action == b.action && a.pointer == b.pointer && a.x == b.x &&
           a.y == b.y && a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight &&
           a.key == b.key && a.repeat == b.repeat && a.meta == b.meta && a.text == b.text &&
           a.paste == b.paste && a.copyKey == b.copyKey && a.horizontal == b.horizontal &&
           a.vertical == b.vertical;
}

inline std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{type " << int(s.type) << " action " << int(s.action) << " pointer "
               << int64_t(s.pointer) << " at " << s.x << "," << s.y << " frame " << s.frameWidth
               << "x" << s.frameHeight << " key " << s.key << " repeat " << s.repeat << " meta "
               << s.meta << " text '" << s.text << "' paste " << s.paste << " copy " << s.copyKey
               << " scroll " << s.horizontal << "," << s.vertical << "}";
}

// Reads what the channel wrote, as the phone would.
class PhoneEnd {
  public:
    explicit PhoneEnd(int fd) : fd_(fd) {}

    // The next message, or nothing when none arrives within timeoutMs.
    std::optional<Sent> read(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        Sent s;
        s.type = u8();
        switch (s.type) {
            case control::kTypeKeyEvent:
                s.action = u8();
                s.key = static_cast<int32_t>(u32());
                s.repeat = static_cast<int32_t>(u32());
                s.meta = static_cast<int32_t>(u32());
                break;
            case control::kTypeText:
                s.text = bytes(u32());
                break;
            case control::kTypeTouchEvent:
                s.action = u8();
                s.pointer = uint64_t{u32()} << 32 | u32();
                s.x = static_cast<int32_t>(u32());
                s.y = static_cast<int32_t>(u32());
                s.frameWidth = u16();
                s.frameHeight = u16();
                bytes(2 + 4 + 4);  // pressure, action button, buttons
                break;
            case control::kTypeScrollEvent:
                s.x = static_cast<int32_t>(u32());
                s.y = static_cast<int32_t>(u32());
                s.frameWidth = u16();
                s.frameHeight = u16();
                s.horizontal = static_cast<int16_t>(u16());
                s.vertical = static_cast<int16_t>(u16());
                bytes(4);
                break;
            case control::kTypeBackOrScreenOn:
                s.action = u8();
                break;
            case control::kTypeGetClipboard:
                s.copyKey = u8();
                break;
            case control::kTypeSetClipboard:
                bytes(8);
                s.paste = u8() != 0;
                s.text = bytes(u32());
                break;
            case control::kTypeResetVideo:
                break;
            default:
                throw std::runtime_error("unexpected control message type");
        }
        return s;
    }

  private:
    std::string bytes(size_t n) {
        std::string out(n, '\0');
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0)
                throw std::runtime_error("control socket closed");
            got += static_cast<size_t>(r);
        }
        return out;
    }
    uint8_t u8() { return static_cast<uint8_t>(bytes(1)[0]); }
    uint16_t u16() {
        const std::string b = bytes(2);
        return readBigEndian<uint16_t>(reinterpret_cast<const uint8_t*>(b.data()));
    }
    uint32_t u32() {
        const std::string b = bytes(4);
        return readBigEndian<uint32_t>(reinterpret_cast<const uint8_t*>(b.data()));
    }

    int fd_;
};

class FakeHost : public PhoneWindowHost {
  public:
    FakeHost() {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
        peer_ = platform::UniqueFd(fds[1]);
        channel.start(platform::UniqueFd(fds[0]), [](std::string) {});
        phone_.emplace(peer_.get());
    }
    ~FakeHost() override { channel.stop(); }

    // Everything sent since the last call: a marker message is queued behind
    // it, so the messages before the marker are exactly what was sent.
    std::vector<Sent> sent() {
        channel.sendResetVideo();
        std::vector<Sent> out;
        for (;;) {
            const std::optional<Sent> s = phone_->read(10000);
            if (!s)
                throw std::runtime_error("the marker never arrived");
            if (s->type == control::kTypeResetVideo)
                return out;
            out.push_back(*s);
        }
    }

    // Waits (processing Qt events) for a message that timers send later.
    std::optional<Sent> sentLater(int timeoutMs) {
        std::optional<Sent> s;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!s && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            s = phone_->read(5);
        }
        return s;
    }

    std::string title() const override { return titleText; }
    int fpsOption() const override { return fps; }
    bool topmostAtStart() const override { return topmost; }
    bool controlEnabled() const override { return controlOn; }
    ShortcutCodes shortcuts() const override { return shortcutCodes; }
    bool clipboardSyncEnabled() const override { return clipboardSync; }
    ControlChannel& control() override { return channel; }
    void clipboardCopied(ClipboardOrigin origin, std::string text) override {
        copied.push_back({origin, std::move(text)});
    }
    PictureSize shownFrameSize() const override { return frameSize; }
    void requestStop() override { ++stopRequests; }
    void runToolbarAction(ToolbarAction action) override { actions.push_back(action); }
    bool offersToolbarAction(ToolbarAction action) const override {
        return !withheld.contains(action);
    }
    bool acceptsFiles() const override { return takesFiles; }
    void filesChosen(std::vector<std::string> paths) override { chosen.push_back(paths); }

    std::string titleText = "Pixel 7";
    int fps = 60;
    bool topmost = false;
    bool controlOn = true;
    bool clipboardSync = true;
    ShortcutCodes shortcutCodes{0x152, 0x153, 0x148, 0x142, 0x7A};
    PictureSize frameSize{1080, 2400};
    int stopRequests = 0;
    std::vector<ToolbarAction> actions;
    std::vector<ClipboardReport> copied;           // what clipboard sync reported
    std::set<ToolbarAction> withheld;              // actions the host does not offer
    bool takesFiles = true;                        // false: a reconnecting phone
    std::vector<std::vector<std::string>> chosen;  // dropped or picked files
    ControlChannel channel;

  private:
    platform::UniqueFd peer_;
    std::optional<PhoneEnd> phone_;
};

}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <memory>

#include "core/window/phone_window.h"

namespace zelvo::test {

// One shown phone window on a fake session, with helpers to drive it.
class PhoneWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<PhoneWindow>(host);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // The video child publishes its size once it has been laid out.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            const Box& v = window->chromeLayout().videoArea;
            return window->videoArea().size() == std::pair{v.width(), v.height()};
        }));
    }
    void TearDown() override { window.reset(); }

    // What the session pushes, as its queued calls arrive: then the GUI
    // thread's queue runs (a re-fit the call queued included).
    void showRecording(RecordingPhase phase, int seconds = 0, bool touches = false) {
        window->showRecording({phase, seconds, touches});
        QCoreApplication::processEvents();
    }

    // A button's centre in the window's logical coordinates.
    QPoint buttonCentre(int id) const {
        for (const ToolbarButton& b : window->chromeLayout().buttons)
            if (b.id == id) {
                const double s = window->chromeLayout().scale;
                return QPoint(static_cast<int>((b.rect.left + b.rect.right) / 2 / s),
                              static_cast<int>((b.rect.top + b.rect.bottom) / 2 / s));
            }
        throw std::runtime_error("no such button");
    }
    // The mouse resting at a point of the frame, no button held.
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(window.get(), &move);
    }
    void clickButton(int id) {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, buttonCentre(id));
    }

    // Mouse events straight to the video child, in its logical coordinates.
    void videoMouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = {}) {
        QWindow* video = window->videoWindow();
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, video->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QCoreApplication::sendEvent(video, &event);
    }
    void videoWheel(QPointF at, QPoint angleDelta) {
        QWindow* video = window->videoWindow();
        QWheelEvent event(at, video->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(video, &event);
    }

    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers = {},
             const QString& text = {}, bool autoRepeat = false) {
        QKeyEvent event(type, qtKey, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    void tap(int qtKey, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        key(QEvent::KeyPress, qtKey, modifiers, text);
        key(QEvent::KeyRelease, qtKey, modifiers, text);
    }

    static QString screenshotPath(const QString& name) {
        QDir().mkpath(QStringLiteral(ZELVO_SCREENSHOT_DIR));
        return QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name;
    }

    FakeHost host;
    std::unique_ptr<PhoneWindow> window;
};

}  // namespace zelvo::test
