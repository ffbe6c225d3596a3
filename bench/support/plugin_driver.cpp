#include "bench/support/plugin_driver.h"

#include <QCoro/QCoroTask>
#include <chrono>

#include "contract/wire_names.h"
#include "core/plugin/plugin_export.h"
#include "core/session/mirror_session.h"
#include "core/session/video/frame_sink.h"
#include "tests/support/event_wait.h"

namespace zelvo::bench {
namespace {

// Passes every frame on and counts the ones shown.
class CountingSink final : public FrameSink {
  public:
    CountingSink(std::unique_ptr<FrameSink> inner, std::shared_ptr<std::atomic<uint64_t>> shown)
        : inner_(std::move(inner)), shown_(std::move(shown)) {}
    Result<void, SessionFailure> open() override { return inner_->open(); }
    bool present(const AVFrame& frame) override {
        const bool presented = inner_->present(frame);
        if (presented)
            shown_->fetch_add(1, std::memory_order_relaxed);
        return presented;
    }
    bool lost() const override { return inner_->lost(); }
    bool waitForGpu(std::chrono::nanoseconds timeout) override {
        return inner_->waitForGpu(timeout);
    }

  private:
    std::unique_ptr<FrameSink> inner_;
    std::shared_ptr<std::atomic<uint64_t>> shown_;
};

// The real phone window, with counting sinks.
class CountingWindow final : public SessionWindow {
  public:
    CountingWindow(std::unique_ptr<SessionWindow> inner,
                   std::shared_ptr<std::atomic<uint64_t>> shown)
        : inner_(std::move(inner)), shown_(std::move(shown)) {}
    std::unique_ptr<FrameSink> createFrameSink() override {
        auto sink = inner_->createFrameSink();
        if (!sink)
            return sink;
        return std::make_unique<CountingSink>(std::move(sink), shown_);
    }
    void show() override { inner_->show(); }
    void bringForward() override { inner_->bringForward(); }
    void closeByOwner() override { inner_->closeByOwner(); }
    void pictureSizeChanged(PictureSize size) override { inner_->pictureSizeChanged(size); }
    void statsChanged(SessionStats stats) override { inner_->statsChanged(stats); }
    void showNotice(std::string text) override { inner_->showNotice(std::move(text)); }
    void recordingChanged(RecordingStatus status) override { inner_->recordingChanged(status); }
    void screenshotTaken(ScreenshotResult result) override {
        inner_->screenshotTaken(std::move(result));
    }
    void touchesChanged(bool shown) override { inner_->touchesChanged(shown); }
    void phoneClipboardChanged(std::string text) override {
        inner_->phoneClipboardChanged(std::move(text));
    }
    void topmostChanged(bool on) override { inner_->topmostChanged(on); }
    void shortcutsChanged(ShortcutCodes codes) override { inner_->shortcutsChanged(codes); }
    void pickFilesToSend() override { inner_->pickFilesToSend(); }
    void sessionEnded() override { inner_->sessionEnded(); }

  private:
    std::unique_ptr<SessionWindow> inner_;
    std::shared_ptr<std::atomic<uint64_t>> shown_;
};

QCoro::Task<> capture(QCoro::Task<engine::EncodableValue> call,
                      std::optional<PluginDriver::Answer>& answer) {
    bool ok = true;
    try {
        co_await std::move(call);
    } catch (const engine::ChannelError&) {
        ok = false;
    }
    answer = PluginDriver::Answer{ok, Clock::now()};
}

}  // namespace

bool spinUntil(const std::function<bool()>& done, int limitMs) {
    return test::waitFor(done, std::chrono::milliseconds(limitMs));
}

PluginDriver::PluginDriver() {
    registrar_ = std::make_unique<engine::PluginRegistrar>(hub_.nativeSide(), &mainWindow_);
    PluginSetup setup;
    setup.trayAvailable = [] { return false; };
    setup.makeWindow = [this, real = defaultSessionWindowFactory()](PhoneWindowHost& host) {
        // The host of every mirror window is its session.
        auto& session = static_cast<MirrorSession&>(host);
        sessions_[session.serial()] = &session;
        auto& shown = frames_[session.serial()];
        if (!shown)
            shown = std::make_shared<std::atomic<uint64_t>>(0);
        return std::make_unique<CountingWindow>(real(host), shown);
    };
    registerCorePlugin(*registrar_, std::move(setup));
    methods_ = std::make_unique<engine::MethodChannel>(hub_.uiSide(), "zelvo_core/metodos");
    events_ = std::make_unique<engine::EventChannel>(hub_.uiSide(), "zelvo_core/eventos");
    events_->listen([this](const engine::EncodableValue& event) {
        received_.emplace_back(Clock::now(), event);
    });
}

PluginDriver::~PluginDriver() {
    events_.reset();
    methods_.reset();
    registrar_.reset();
}

bool PluginDriver::phoneListed(const std::string& serial) {
    return spinUntil(
        [&] {
            for (const auto& [at, event] : received_) {
                const auto list = contract::DeviceListEvent::fromValue(event);
                if (!list)
                    continue;
                for (const auto& device : list->devices) {
                    if (device.serial == serial && device.state == "device")
                        return true;
                }
            }
            return false;
        },
        15000);
}

std::optional<PluginDriver::Answer> PluginDriver::call(const std::string& method,
                                                       engine::EncodableValue arguments) {
    std::optional<Answer> answer;
    capture(methods_->invoke(method, std::move(arguments)), answer);
    spinUntil([&] { return answer.has_value(); }, 15000);
    return answer;
}

std::optional<Clock::time_point> PluginDriver::open(const contract::OpenMirrorRequest& request) {
    const auto asked = Clock::now();
    const auto answer = call(contract::method::kOpen, request.toValue());
    if (!answer || !answer->ok)
        return std::nullopt;
    return asked;
}

std::optional<Clock::time_point> PluginDriver::waitForState(const std::string& serial,
                                                            contract::SessionState state,
                                                            std::size_t from, int limitMs) {
    std::optional<Clock::time_point> at;
    spinUntil(
        [&] {
            for (std::size_t i = from; i < received_.size(); ++i) {
                const auto event = contract::SessionEvent::fromValue(received_[i].second);
                if (event && event->serial == serial && event->state == state) {
                    at = received_[i].first;
                    return true;
                }
            }
            return false;
        },
        limitMs);
    return at;
}

bool PluginDriver::close(const std::string& serial) {
    const std::size_t from = received_.size();
    const auto answer = call(contract::method::kClose, contract::PhoneRequest{serial}.toValue());
    if (!answer || !answer->ok)
        return false;
    const bool closed = waitForState(serial, contract::SessionState::closed, from).has_value();
    sessions_.erase(serial);
    return closed;
}

MirrorSession* PluginDriver::session(const std::string& serial) const {
    const auto it = sessions_.find(serial);
    return it != sessions_.end() ? it->second : nullptr;
}

uint64_t PluginDriver::framesShown(const std::string& serial) const {
    const auto it = frames_.find(serial);
    return it != frames_.end() ? it->second->load() : 0;
}

}  // namespace zelvo::bench
