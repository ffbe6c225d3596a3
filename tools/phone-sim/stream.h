#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/phone-sim/adb_message.h"

namespace zelvo::sim {

// Where a stream sends its messages: the transport it lives on.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // False once the transport is gone.
    virtual bool send(const AdbMessage& message) = 0;
    // Largest WRTE payload the host accepts.
    virtual uint32_t maxPayload() const = 0;
};

// One adb stream (one OPEN) seen from the service that answers it. write()
// and read() block and are called from the service's thread; the on*()
// calls come from the transport's reader thread.
class Stream {
  public:
    Stream(uint32_t localId, uint32_t remoteId, MessageSink& sink);

    uint32_t localId() const { return localId_; }

    // Sends bytes as WRTE messages, waiting for the host's OKAY after each.
    // False once the stream is closed.
    bool write(std::string_view bytes);
    // The next bytes the host wrote (acknowledged on return); nothing once
    // the host closed the stream or the transport dropped.
    std::optional<std::string> read();
    // Our side is done: sends CLSE unless the host closed first.
    void close();
    bool closed() const;
    // Called once when the host closes the stream or the transport drops, so
    // a service blocked elsewhere (a program, a socket) can be woken.
    void setCloseHandler(std::function<void()> handler);

    // From the transport's reader thread.
    void onOkay();
    // False when the host wrote more than flow control allows.
    bool onWrite(std::string bytes);
    void onClose();

  private:
    void wakeClosed();

    const uint32_t localId_;
    const uint32_t remoteId_;
    MessageSink& sink_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool writable_ = true;  // no WRTE of ours awaits its OKAY
    bool closed_ = false;
    bool hostClosed_ = false;  // closed by the host or by the transport dropping
    std::deque<std::string> inbox_;
    std::function<void()> closeHandler_;
};

// Exact-size reads over a stream's chunks.
class StreamReader {
  public:
    explicit StreamReader(Stream& stream) : stream_(stream) {}
    // Exactly n bytes; nothing when the stream ends first.
    std::optional<std::string> read(std::size_t n);
    // Whatever is buffered, or the next chunk; nothing at the end.
    std::optional<std::string> readSome();

  private:
    Stream& stream_;
    std::string buffer_;
};

// Collects small writes into WRTE-sized pieces.
class StreamWriter {
  public:
    explicit StreamWriter(Stream& stream) : stream_(stream) {}
    bool write(std::string_view bytes);
    bool flush();

  private:
    Stream& stream_;
    std::string buffer_;
};

}  // namespace zelvo::sim
