#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "tests/engine/test_support.h"

namespace zelvo::engine {
namespace {

struct CallOutcome {
    std::optional<EncodableValue> value;
    std::optional<ChannelError> error;
    bool done() const { return value || error; }
};

// Awaits one call the way UI code does and keeps what it yields or throws.
QCoro::Task<> capture(QCoro::Task<EncodableValue> call, CallOutcome& outcome,
                      std::vector<std::string>* finished = nullptr, std::string label = {}) {
    try {
        outcome.value = co_await std::move(call);
    } catch (const ChannelError& error) {
        outcome.error = error;
    }
    if (finished != nullptr) {
        finished->push_back(label);
    }
}

class MethodChannelTest : public testing::Test {
  protected:
    MessengerHub hub;
    MethodChannel native{hub.nativeSide(), "zelvo_core/metodos"};
    MethodChannel ui{hub.uiSide(), "zelvo_core/metodos"};
};

TEST_F(MethodChannelTest, CallReachesTheNativeHandlerAndYieldsItsValue) {
    native.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        result->success(EncodableMap{{"metodo", call.method}, {"args", call.arguments}});
    });
    const EncodableValue arguments = EncodableMap{{"serial", "R58M"}, {"fps", int32_t{60}}};
    CallOutcome outcome;
    capture(ui.invoke("abrir", arguments), outcome);
    ASSERT_TRUE(processEventsUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(*outcome.value,
              EncodableValue(EncodableMap{{"metodo", "abrir"}, {"args", arguments}}));
}

TEST_F(MethodChannelTest, FailuresReachTheCallerAsChannelError) {
    native.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (call.method == "fallo") {
            result->error("args", "Faltan datos");
        } else if (call.method == "detalles") {
            result->error("e", std::nullopt, int32_t{5});
        } else if (call.method == "desconocido") {
            result->notImplemented();
        }
        // Any other method drops its result unanswered.
    });
    MethodChannel unhandled(hub.uiSide(), "sin/manejador");
    const struct {
        const MethodChannel* channel;
        const char* method;
        std::string code;
        std::string message;
        EncodableValue details;
    } cases[] = {
        {&ui, "fallo", "args", "Faltan datos", {}},
        {&ui, "detalles", "e", "", int32_t{5}},
        {&ui, "desconocido", kNotImplementedCode, "method not implemented", {}},
        {&ui, "olvidado", kUnansweredCode, "the call was dropped without an answer", {}},
        {&unhandled, "carpetas", kNotImplementedCode, "method not implemented", {}},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.method);
        CallOutcome outcome;
        capture(failure.channel->invoke(failure.method), outcome);
        ASSERT_TRUE(processEventsUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code(), failure.code);
        EXPECT_EQ(outcome.error->message(), failure.message);
        EXPECT_EQ(outcome.error->details(), failure.details);
    }
}

TEST_F(MethodChannelTest, MalformedCallIsAnsweredWithAnError) {
    bool handlerRan = false;
    native.setMethodCallHandler(
        [&](const MethodCall&, std::unique_ptr<MethodResult>) { handlerRan = true; });
    std::optional<Bytes> reply;
    hub.uiSide().send(native.name(), {0x07, 0x09, 0x61}, [&](Bytes bytes) { reply = bytes; });
    ASSERT_TRUE(processEventsUntil([&] { return reply.has_value(); }));
    const auto outcome = interpretReply(*reply);
    ASSERT_TRUE(std::holds_alternative<ChannelError>(outcome));
    EXPECT_EQ(std::get<ChannelError>(outcome).code(), kMalformedCode);
    EXPECT_FALSE(handlerRan);
}

TEST_F(MethodChannelTest, LateResultCompletesAfterALaterCall) {
    std::unique_ptr<MethodResult> pending;
    native.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (call.method == "infoVideo") {
            pending = std::move(result);
        } else {
            result->success(call.method);
        }
    });
    std::vector<std::string> finished;
    CallOutcome slow;
    CallOutcome quick;
    capture(ui.invoke("infoVideo"), slow, &finished, "infoVideo");
    capture(ui.invoke("carpetas"), quick, &finished, "carpetas");
    ASSERT_TRUE(processEventsUntil([&] { return quick.done(); }));
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(slow.done());

    pending->success(EncodableMap{{"ms", int64_t{1234}}});
    ASSERT_TRUE(processEventsUntil([&] { return slow.done(); }));
    EXPECT_EQ(finished, (std::vector<std::string>{"carpetas", "infoVideo"}));
    ASSERT_TRUE(slow.value.has_value());
    // Written as int32 because it fits; read back with the either-width reader.
    EXPECT_EQ(slow.value->find("ms")->longValue(), 1234);
}

class EventChannelTest : public testing::Test {
  protected:
    // Records what the native end's stream handler saw.
    StreamHandler recordingHandler() {
        return {
            .onListen =
                [this](const EncodableValue& arguments, std::unique_ptr<EventSink> sink) {
                    listenArguments.push_back(arguments);
                    sinks.push_back(std::move(sink));
                    return std::nullopt;
                },
            .onCancel =
                [this](const EncodableValue&) {
                    ++cancels;
                    return std::nullopt;
                },
        };
    }

    MessengerHub hub;
    EventChannel native{hub.nativeSide(), "zelvo_core/eventos"};
    EventChannel ui{hub.uiSide(), "zelvo_core/eventos"};

    std::vector<EncodableValue> listenArguments;
    std::vector<std::unique_ptr<EventSink>> sinks;
    int cancels = 0;

    std::vector<EncodableValue> events;
    std::vector<std::string> errors;
    bool ended = false;

    void listen(EncodableValue arguments = {}) {
        ui.listen([this](const EncodableValue& event) { events.push_back(event); },
                  [this](const ChannelError& error) { errors.push_back(error.code()); },
                  [this] { ended = true; }, std::move(arguments));
    }
};

TEST_F(EventChannelTest, StreamCarriesEventsAndErrorsUntilItsEnd) {
    native.setStreamHandler(recordingHandler());
    listen(EncodableMap{{"desde", "prueba"}});
    ASSERT_TRUE(processEventsUntil([&] { return sinks.size() == 1; }));
    EXPECT_EQ(listenArguments[0], EncodableValue(EncodableMap{{"desde", "prueba"}}));

    EventSink& sink = *sinks[0];
    for (int32_t i = 1; i <= 3; ++i) {
        sink.success(i);
    }
    sink.error("fallo", "algo salió mal");
    sink.endOfStream();
    sink.success(4);
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    flushEvents();

    EXPECT_EQ(events, (std::vector<EncodableValue>{int32_t{1}, int32_t{2}, int32_t{3}}));
    EXPECT_EQ(errors, std::vector<std::string>{"fallo"});
    EXPECT_FALSE(sink.active());
}

TEST_F(EventChannelTest, RelistenAndCancelSilenceTheOldSink) {
    native.setStreamHandler(recordingHandler());
    listen();
    ASSERT_TRUE(processEventsUntil([&] { return sinks.size() == 1; }));
    listen();
    ASSERT_TRUE(processEventsUntil([&] { return sinks.size() == 2; }));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(sinks[0]->active());

    // Only the current listen's sink reaches the listener.
    sinks[0]->success(1);
    sinks[1]->success(2);
    ASSERT_TRUE(processEventsUntil([&] { return !events.empty(); }));
    flushEvents();
    EXPECT_EQ(events, std::vector<EncodableValue>{int32_t{2}});

    ui.cancel();
    ASSERT_TRUE(processEventsUntil([&] { return cancels == 2; }));
    EXPECT_FALSE(sinks[1]->active());
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventChannelTest, RefusedOrUnhandledListenReportsAnError) {
    native.setStreamHandler({
        .onListen = [](const EncodableValue&,
                       std::unique_ptr<EventSink>) -> std::optional<MethodError> {
            return MethodError{"ocupado", "ya hay otro", {}};
        },
        .onCancel = {},
    });
    listen();
    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{"ocupado"});

    errors.clear();
    native.setStreamHandler({});
    listen();
    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{kNotImplementedCode});
}

// The bytes on the channel, seen from a raw UI end.
TEST_F(EventChannelTest, WireIsMethodCallsAndEnvelopesOnTheChannelName) {
    native.setStreamHandler(recordingHandler());
    std::vector<Bytes> received;
    hub.uiSide().setMessageHandler(
        native.name(), [&](Bytes message, BinaryReply) { received.push_back(message); });
    std::vector<Bytes> replies;
    const auto keepReply = [&](Bytes reply) { replies.push_back(std::move(reply)); };

    hub.uiSide().send(native.name(), StandardMethodCodec::encodeMethodCall({"listen", {}}),
                      keepReply);
    ASSERT_TRUE(processEventsUntil([&] { return replies.size() == 1; }));
    sinks[0]->success(EncodableMap{{"tipo", "app"}});
    sinks[0]->endOfStream();
    hub.uiSide().send(native.name(), StandardMethodCodec::encodeMethodCall({"cancel", {}}),
                      keepReply);
    ASSERT_TRUE(processEventsUntil([&] { return replies.size() == 2; }));
    flushEvents();

    EXPECT_EQ(replies[0], (Bytes{0x00, 0x00}));
    EXPECT_EQ(received,
              (std::vector<Bytes>{
                  {0x00, 0x0d, 0x01, 0x07, 0x04, 't', 'i', 'p', 'o', 0x07, 0x03, 'a', 'p', 'p'},
                  {},
              }));
    // The stream had already ended, so there was nothing to cancel.
    EXPECT_EQ(replies[1],
              StandardMethodCodec::encodeErrorEnvelope({kNoStreamCode, "no stream is open", {}}));
    EXPECT_EQ(cancels, 0);
}

}  // namespace
}  // namespace zelvo::engine
