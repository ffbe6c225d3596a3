#include "tests/core/plugin/plugin_fixture.h"

#include <QCoro/QCoroTask>
#include <chrono>

#include "tests/support/event_wait.h"

namespace zelvo::test {
namespace {

QCoro::Task<> capture(QCoro::Task<EncodableValue> call, CallOutcome& outcome) {
    try {
        outcome.value = co_await std::move(call);
    } catch (const engine::ChannelError& error) {
        outcome.error = error;
    }
}

}  // namespace

bool spinUntil(const std::function<bool()>& done, int limitMs) {
    return test::waitFor(done, std::chrono::milliseconds(limitMs));
}

void flushEvents() {
    for (int hop = 0; hop < 3; ++hop) {
        bool ran = false;
        QObject marker;
        QMetaObject::invokeMethod(
            &marker, [&ran] { ran = true; }, Qt::QueuedConnection);
        spinUntil([&ran] { return ran; });
    }
}

void PluginFixture::start(bool trackDevices) {
    mainWindow = std::make_unique<QWidget>();
    hub = std::make_unique<engine::MessengerHub>();
    registrar = std::make_unique<engine::PluginRegistrar>(hub->nativeSide(), mainWindow.get());
    PluginSetup setup;
    setup.trackDevices = trackDevices;
    setup.programPath = programPath;
    setup.trayAvailable = [this] { return trayAvailable; };
    setup.makeWindow = [this](PhoneWindowHost& host) {
        auto window = std::make_unique<SessionTestWindow>();
        windows.push_back(window.get());
        hosts.push_back(&host);
        return window;
    };
    auto owned = std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup));
    plugin = owned.get();
    registrar->addPlugin(std::move(owned));
    methods = std::make_unique<engine::MethodChannel>(hub->uiSide(), "zelvo_core/metodos");
    events = std::make_unique<engine::EventChannel>(hub->uiSide(), "zelvo_core/eventos");
}

void PluginFixture::stop() {
    events.reset();
    methods.reset();
    registrar.reset();
    plugin = nullptr;
    hub.reset();
    mainWindow.reset();
    windows.clear();
    hosts.clear();
}

CallOutcome PluginFixture::call(const std::string& method, EncodableValue arguments) {
    CallOutcome outcome;
    capture(methods->invoke(method, std::move(arguments)), outcome);
    EXPECT_TRUE(spinUntil([&] { return outcome.done(); })) << method << " got no answer";
    return outcome;
}

EncodableValue PluginFixture::callOk(const std::string& method, EncodableValue arguments) {
    const CallOutcome outcome = call(method, std::move(arguments));
    EXPECT_FALSE(outcome.error) << method << ": " << outcome.error->code() << " / "
                                << outcome.error->message();
    return outcome.value.value_or(EncodableValue());
}

void PluginFixture::listen() {
    events->listen([this](const EncodableValue& event) { received.push_back(event); });
}

void PluginFixture::cancel() {
    events->cancel();
}

void PluginFixture::feedDevices(const DeviceList& devices) {
    const std::size_t from = received.size();
    plugin->postDeviceList(devices);
    ASSERT_TRUE(waitForEvent(
        [](const EncodableValue& e) { return field(e, "tipo") == EncodableValue("dispositivos"); },
        from));
}

std::optional<EncodableValue> PluginFixture::waitForEvent(
    const std::function<bool(const EncodableValue&)>& match, std::size_t from, int limitMs) {
    std::optional<EncodableValue> found;
    spinUntil(
        [&] {
            for (std::size_t i = from; i < received.size(); ++i) {
                if (match(received[i])) {
                    found = received[i];
                    return true;
                }
            }
            return false;
        },
        limitMs);
    return found;
}

std::vector<EncodableValue> PluginFixture::eventsOfType(const std::string& tipo) const {
    std::vector<EncodableValue> matching;
    for (const EncodableValue& event : received) {
        if (field(event, "tipo") == EncodableValue(tipo))
            matching.push_back(event);
    }
    return matching;
}

EncodableValue field(const EncodableValue& event, const char* key) {
    const EncodableValue* value = event.find(key);
    return value != nullptr ? *value : EncodableValue();
}

EncodableValue device(const std::string& serial, const std::string& state,
                      const std::string& model) {
    return EncodableMap{{"serial", serial}, {"estado", state}, {"modelo", model}};
}

}  // namespace zelvo::test
