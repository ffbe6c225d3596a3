#pragma once

#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/standard_codec.h"

namespace zelvo::engine {

// Error codes made by the channels themselves rather than by a handler.
inline constexpr const char* kNotImplementedCode = "not_implemented";  // empty reply
inline constexpr const char* kUnansweredCode = "unanswered";           // result dropped unanswered
inline constexpr const char* kMalformedCode = "malformed";             // bytes that do not decode

// A failed method call as seen by the caller: an error envelope, the
// not-implemented answer, or a reply that did not decode. A null message on the
// wire becomes an empty one.
class ChannelError : public std::exception {
  public:
    ChannelError(std::string code, std::string message, EncodableValue details = {});

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const EncodableValue& details() const { return details_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    std::string code_;
    std::string message_;
    EncodableValue details_;
    std::string what_;
};

// Reads the reply to a method call: the success value or the error.
std::variant<EncodableValue, ChannelError> interpretReply(const Bytes& reply);

// The answer owed to one method call; the first answer counts, later ones are
// ignored. It may be kept and answered later, from any thread. Destroyed
// without an answer, it answers the error kUnansweredCode, so the caller learns
// that the call was lost rather than taking it for an unknown method.
class MethodResult {
  public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(const EncodableValue& value = {});
    void error(const std::string& code, std::optional<std::string> message = std::nullopt,
               const EncodableValue& details = {});
    void notImplemented();

  private:
    void answer(Bytes reply);

    BinaryReply reply_;
    bool answered_ = false;
};

namespace detail {

// Suspends a coroutine until the reply to one message arrives. QCoro awaits
// signals and futures, not plain callbacks, and the reply callback already runs
// on the GUI thread from a posted event, so resuming there directly is safe.
class ReplyAwaiter {
  public:
    ReplyAwaiter(const BinaryMessenger& messenger, std::string channel, Bytes message);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    Bytes await_resume() { return std::move(reply_); }

  private:
    const BinaryMessenger& messenger_;
    std::string channel_;
    Bytes message_;
    Bytes reply_;
};

}  // namespace detail

// A named channel of method calls. On the native end a handler answers calls;
// on the UI end invoke() makes them. The handler stays installed while the
// channel object lives. The channel must not outlive its messenger's hub.
//
// A call that cannot be decoded is answered with the error kMalformedCode.
class MethodChannel {
  public:
    using CallHandler =
        std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

    MethodChannel(BinaryMessenger& messenger, std::string name);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }

    // GUI thread. An empty handler removes it.
    void setMethodCallHandler(CallHandler handler);

    // GUI thread. Yields the success value; throws ChannelError (on the GUI
    // thread, inside the awaiting coroutine) for an error envelope, for the
    // not-implemented answer and for a reply that does not decode. A call still
    // waiting when the hub is destroyed never completes.
    QCoro::Task<EncodableValue> invoke(std::string method, EncodableValue arguments = {}) const;

  private:
    BinaryMessenger& messenger_;
    std::string name_;
    bool handlerInstalled_ = false;
};

}  // namespace zelvo::engine
