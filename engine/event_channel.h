#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "engine/standard_codec.h"

namespace zelvo::engine {

inline constexpr const char* kNoStreamCode = "no_stream";

// Sends the events of one listen, native end to UI end. Usable from any
// thread. It falls silent once the UI cancels, listens again, or the stream
// ends, so a stale sink never feeds a later listener.
//   success {"tipo": "app"}  -> 00 0d 01 07 04 74 69 70 6f 07 03 61 70 70
//   end of stream            -> (empty message)
class EventSink {
  public:
    EventSink(const BinaryMessenger& messenger, std::string channel,
              std::shared_ptr<std::atomic<bool>> open);

    void success(const EncodableValue& event = {});
    void error(const std::string& code, std::optional<std::string> message = std::nullopt,
               const EncodableValue& details = {});
    void endOfStream();

    bool active() const { return open_->load(); }

  private:
    void sendEvent(Bytes message) const;

    const BinaryMessenger& messenger_;
    std::string channel_;
    std::shared_ptr<std::atomic<bool>> open_;
};

// Both return an error to refuse the request, nullopt to accept it.
struct StreamHandler {
    std::function<std::optional<MethodError>(const EncodableValue& arguments,
                                             std::unique_ptr<EventSink> sink)>
        onListen;
    std::function<std::optional<MethodError>(const EncodableValue& arguments)> onCancel;
};

// A named stream of events from the native end to the UI end. The UI starts it
// with the method call "listen" and stops it with "cancel" on the channel's
// name; each is answered with success(null) or an error envelope. Events are
// success or error envelopes on the same name; an empty message ends the
// stream.
//
// One object plays one role: setStreamHandler() on the native end,
// listen()/cancel() on the UI end. GUI thread only; it must not outlive its
// messenger's hub.
class EventChannel {
  public:
    using EventCallback = std::function<void(const EncodableValue& event)>;
    using ErrorCallback = std::function<void(const ChannelError& error)>;
    using EndCallback = std::function<void()>;

    EventChannel(BinaryMessenger& messenger, std::string name);
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    const std::string& name() const { return name_; }

    // Native end. A "listen" while a stream is open first cancels that stream
    // (onCancel with null arguments), so the handler sees one stream at a time.
    // "cancel" without an open stream is answered with the error kNoStreamCode.
    // A handler with neither function removes it.
    void setStreamHandler(StreamHandler handler);

    // UI end. onError gets error events and a refused or unanswered "listen";
    // onEnd runs when the native end closes the stream.
    void listen(EventCallback onEvent, ErrorCallback onError = {}, EndCallback onEnd = {},
                EncodableValue arguments = {});
    void cancel(EncodableValue arguments = {});

  private:
    struct Stream;

    BinaryMessenger& messenger_;
    std::string name_;
    bool handlerInstalled_ = false;
    bool listening_ = false;
    std::shared_ptr<Stream> stream_;
};

}  // namespace zelvo::engine
