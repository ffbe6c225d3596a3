#include "engine/method_channel.h"

#include <QtGlobal>
#include <utility>

namespace zelvo::engine {

ChannelError::ChannelError(std::string code, std::string message, EncodableValue details)
    : code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)),
      what_(code_ + ": " + message_) {
}

std::variant<EncodableValue, ChannelError> interpretReply(const Bytes& reply) {
    if (reply.empty()) {
        return ChannelError(kNotImplementedCode, "method not implemented");
    }
    auto envelope = StandardMethodCodec::decodeEnvelope(reply);
    if (!envelope) {
        return ChannelError(kMalformedCode, std::string(describe(envelope.error())));
    }
    if (auto* error = std::get_if<MethodError>(&*envelope)) {
        return ChannelError(error->code, error->message.value_or(""), error->details);
    }
    return std::get<EncodableValue>(std::move(envelope).value());
}

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {
}

MethodResult::~MethodResult() {
    if (!answered_) {
        error(kUnansweredCode, "the call was dropped without an answer");
    }
}

void MethodResult::success(const EncodableValue& value) {
    answer(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const std::string& code, std::optional<std::string> message,
                         const EncodableValue& details) {
    answer(StandardMethodCodec::encodeErrorEnvelope({code, std::move(message), details}));
}

void MethodResult::notImplemented() {
    answer({});
}

void MethodResult::answer(Bytes reply) {
    if (answered_) {
        qWarning("MethodResult answered twice; the second answer is ignored");
        return;
    }
    answered_ = true;
    reply_.send(std::move(reply));
}

namespace detail {

ReplyAwaiter::ReplyAwaiter(const BinaryMessenger& messenger, std::string channel, Bytes message)
    : messenger_(messenger), channel_(std::move(channel)), message_(std::move(message)) {
}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    // The awaiter lives in the suspended coroutine's frame until it resumes.
    messenger_.send(std::move(channel_), std::move(message_), [this, waiting](Bytes reply) {
        reply_ = std::move(reply);
        waiting.resume();
    });
}

}  // namespace detail

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {
}

MethodChannel::~MethodChannel() {
    if (handlerInstalled_) {
        messenger_.setMessageHandler(name_, {});
    }
}

void MethodChannel::setMethodCallHandler(CallHandler handler) {
    handlerInstalled_ = static_cast<bool>(handler);
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    messenger_.setMessageHandler(
        name_, [handler = std::move(handler)](Bytes message, BinaryReply reply) {
            auto result = std::make_unique<MethodResult>(std::move(reply));
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                result->error(kMalformedCode, std::string(describe(call.error())));
                return;
            }
            handler(*call, std::move(result));
        });
}

QCoro::Task<EncodableValue> MethodChannel::invoke(std::string method,
                                                  EncodableValue arguments) const {
    const MethodCall call{std::move(method), std::move(arguments)};
    const Bytes reply = co_await detail::ReplyAwaiter(messenger_, name_,
                                                      StandardMethodCodec::encodeMethodCall(call));
    // Nothing below touches the channel: it may be gone by now.
    auto outcome = interpretReply(reply);
    if (auto* error = std::get_if<ChannelError>(&outcome)) {
        throw std::move(*error);
    }
    co_return std::get<EncodableValue>(std::move(outcome));
}

}  // namespace zelvo::engine
