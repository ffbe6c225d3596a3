#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "core/session/session_window.h"

namespace zelvo::test {

// A session's window without a display: frames go to a NullFrameSink, and
// every call the session makes is recorded as a typed value, in order. Any
// thread.
class SessionTestWindow final : public SessionWindow {
  public:
    struct Shown {
        bool operator==(const Shown&) const = default;
    };
    struct BroughtForward {
        bool operator==(const BroughtForward&) const = default;
    };
    struct ClosedByOwner {
        bool operator==(const ClosedByOwner&) const = default;
    };
    struct Notice {
        std::string text;
        bool operator==(const Notice&) const = default;
    };
    struct Topmost {
        bool on = false;
        bool operator==(const Topmost&) const = default;
    };
    struct Ended {
        bool operator==(const Ended&) const = default;
    };
    struct Screenshot {
        bool saved = false;
        QImage picture;
        bool operator==(const Screenshot&) const = default;
    };
    struct Touches {
        bool shown = false;
        bool operator==(const Touches&) const = default;
    };
    struct ServerProblem {
        std::string why;  // "" when the problem went away
        bool operator==(const ServerProblem&) const = default;
    };
    using Call = std::variant<Shown, BroughtForward, ClosedByOwner, PictureSize, SessionStats,
                              Notice, RecordingStatus, Topmost, ShortcutCodes, Ended, Screenshot,
                              Touches, ServerProblem>;

    std::unique_ptr<FrameSink> createFrameSink() override;
    void show() override { record(Shown{}); }
    void bringForward() override { record(BroughtForward{}); }
    void closeByOwner() override { record(ClosedByOwner{}); }
    void pictureSizeChanged(PictureSize size) override { record(size); }
    void statsChanged(SessionStats stats) override { record(stats); }
    void showNotice(std::string text) override { record(Notice{std::move(text)}); }
    void recordingChanged(RecordingStatus status) override { record(status); }
    void screenshotTaken(ScreenshotResult result) override {
        record(Screenshot{result.saved, std::move(result.picture)});
    }
    void touchesChanged(bool shown) override { record(Touches{shown}); }
    void topmostChanged(bool on) override { record(Topmost{on}); }
    void shortcutsChanged(ShortcutCodes codes) override { record(codes); }
    void showServerProblem(std::string why) override { record(ServerProblem{std::move(why)}); }
    void sessionEnded() override { record(Ended{}); }

    std::vector<Call> calls() const;
    // The recorded values of one kind, in order.
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const Call& call : calls()) {
            if (const T* value = std::get_if<T>(&call))
                out.push_back(*value);
        }
        return out;
    }
    // Frames the sinks took, over all attempts.
    uint64_t framesShown() const;

  private:
    void record(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::shared_ptr<std::atomic<uint64_t>> frames_ = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace zelvo::test
