#include "engine/event_channel.h"

#include <utility>

namespace zelvo::engine {

namespace {

constexpr const char* kListen = "listen";
constexpr const char* kCancel = "cancel";

}  // namespace

EventSink::EventSink(const BinaryMessenger& messenger, std::string channel,
                     std::shared_ptr<std::atomic<bool>> open)
    : messenger_(messenger), channel_(std::move(channel)), open_(std::move(open)) {
}

void EventSink::success(const EncodableValue& event) {
    sendEvent(StandardMethodCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(const std::string& code, std::optional<std::string> message,
                      const EncodableValue& details) {
    sendEvent(StandardMethodCodec::encodeErrorEnvelope({code, std::move(message), details}));
}

void EventSink::endOfStream() {
    if (open_->exchange(false)) {
        messenger_.send(channel_, {});
    }
}

void EventSink::sendEvent(Bytes message) const {
    if (open_->load()) {
        messenger_.send(channel_, std::move(message));
    }
}

// The native end's state, shared with the installed message handler.
struct EventChannel::Stream {
    StreamHandler handler;
    // The open flag of the current listen, shared with its sink.
    std::shared_ptr<std::atomic<bool>> open;

    bool isOpen() const { return open != nullptr && open->load(); }

    void close() {
        if (open != nullptr) {
            open->store(false);
            open.reset();
        }
    }

    std::optional<MethodError> listen(const BinaryMessenger& messenger, const std::string& name,
                                      const EncodableValue& arguments) {
        if (isOpen()) {
            close();
            if (handler.onCancel) {
                handler.onCancel(EncodableValue());
            }
        }
        open = std::make_shared<std::atomic<bool>>(true);
        auto sink = std::make_unique<EventSink>(messenger, name, open);
        auto refusal =
            handler.onListen ? handler.onListen(arguments, std::move(sink)) : std::nullopt;
        if (refusal) {
            close();
        }
        return refusal;
    }

    std::optional<MethodError> cancel(const EncodableValue& arguments) {
        if (!isOpen()) {
            return MethodError{kNoStreamCode, "no stream is open", {}};
        }
        close();
        return handler.onCancel ? handler.onCancel(arguments) : std::nullopt;
    }
};

EventChannel::EventChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {
}

EventChannel::~EventChannel() {
    cancel();
    if (stream_ != nullptr) {
        stream_->close();
    }
    if (handlerInstalled_) {
        messenger_.setMessageHandler(name_, {});
    }
}

void EventChannel::setStreamHandler(StreamHandler handler) {
    if (stream_ != nullptr) {
        stream_->close();
    }
    handlerInstalled_ = handler.onListen || handler.onCancel;
    if (!handlerInstalled_) {
        stream_.reset();
        messenger_.setMessageHandler(name_, {});
        return;
    }
    stream_ = std::make_shared<Stream>(Stream{std::move(handler), nullptr});
    const BinaryMessenger* messenger = &messenger_;
    messenger_.setMessageHandler(
        name_, [messenger, name = name_, stream = stream_](Bytes message, BinaryReply reply) {
            MethodResult result(std::move(reply));
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                result.error(kMalformedCode, std::string(describe(call.error())));
                return;
            }
            std::optional<MethodError> refusal;
            if (call->method == kListen) {
                refusal = stream->listen(*messenger, name, call->arguments);
            } else if (call->method == kCancel) {
                refusal = stream->cancel(call->arguments);
            } else {
                result.notImplemented();
                return;
            }
            if (refusal) {
                result.error(refusal->code, refusal->message, refusal->details);
            } else {
                result.success();
            }
        });
}

void EventChannel::listen(EventCallback onEvent, ErrorCallback onError, EndCallback onEnd,
                          EncodableValue arguments) {
    listening_ = true;
    handlerInstalled_ = true;
    BinaryMessenger* messenger = &messenger_;
    messenger_.setMessageHandler(name_,
                                 [messenger, name = name_, onEvent = std::move(onEvent), onError,
                                  onEnd = std::move(onEnd)](Bytes message, BinaryReply) {
                                     if (message.empty()) {
                                         messenger->setMessageHandler(name, {});
                                         if (onEnd) {
                                             onEnd();
                                         }
                                         return;
                                     }
                                     auto outcome = interpretReply(message);
                                     if (const auto* error = std::get_if<ChannelError>(&outcome)) {
                                         if (onError) {
                                             onError(*error);
                                         }
                                     } else if (onEvent) {
                                         onEvent(std::get<EncodableValue>(outcome));
                                     }
                                 });
    const MethodCall call{kListen, std::move(arguments)};
    messenger_.send(name_, StandardMethodCodec::encodeMethodCall(call),
                    [onError = std::move(onError)](Bytes reply) {
                        const auto outcome = interpretReply(reply);
                        const auto* error = std::get_if<ChannelError>(&outcome);
                        if (error != nullptr && onError) {
                            onError(*error);
                        }
                    });
}

void EventChannel::cancel(EncodableValue arguments) {
    if (!listening_) {
        return;
    }
    listening_ = false;
    messenger_.setMessageHandler(name_, {});
    const MethodCall call{kCancel, std::move(arguments)};
    messenger_.send(name_, StandardMethodCodec::encodeMethodCall(call));
}

}  // namespace zelvo::engine
