#include "bench/support/plugin_driver.h"

#include <QCoro/QCoroTask>
#include <chrono>

#include "contract/wire_names.h"
#include "core/plugin/plugin_export.h"
#include "core/session/mirror_session.h"
#include "tests/support/event_wait.h"
#include "tests/support/observed_window.h"

namespace zelvo::bench {
namespace {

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
        return std::make_unique<test::ObservedWindow>(
            real(host),
            test::WindowObserver{[shown] { shown->fetch_add(1, std::memory_order_relaxed); }, {}});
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
