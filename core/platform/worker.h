#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

extern "C" {
#include <libavformat/avio.h>
}

namespace zelvo::platform {

// The stop side of a Worker, as its body sees it. One request ends every
// kind of wait the body can be in: waits on a condition variable taken
// through wait()/waitFor(), receives on sockets registered with
// watchSocket(), and FFmpeg I/O given ffmpegInterrupt().
class StopToken {
  public:
    explicit StopToken(std::stop_token token) : token_(std::move(token)) {}

    bool stopRequested() const { return token_.stop_requested(); }

    // Sleeps for timeout or until stop is requested. True when the whole
    // time passed.
    bool sleepFor(std::chrono::milliseconds timeout) const;

    // Waits (lock held on entry and return) until pred holds or stop is
    // requested. True when pred holds and no stop was requested; false on a
    // stop request, whatever pred says. Whoever changes what pred reads
    // notifies wake after the change, under the same mutex.
    template <class Pred>
    bool wait(std::condition_variable_any& wake, std::unique_lock<std::mutex>& lock,
              Pred pred) const {
        return wake.wait(lock, token_, std::move(pred)) && !stopRequested();
    }
    // The same, giving up after timeout (false then too).
    template <class Pred>
    bool waitFor(std::condition_variable_any& wake, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds timeout, Pred pred) const {
        return wake.wait_for(lock, token_, timeout, std::move(pred)) && !stopRequested();
    }

    // While the returned guard lives, a stop request shuts the socket down in
    // both directions, waking a send or receive blocked on it (at once when
    // stop was already requested). The guard's destructor waits for a
    // shutdown running in another thread, so the descriptor may be closed
    // right after the guard goes.
    class SocketWatch;
    [[nodiscard]] std::unique_ptr<SocketWatch> watchSocket(int fd) const;

    // For AVFormatContext::interrupt_callback (or avio_open2): FFmpeg's
    // network I/O gives up once stop is requested. The token must outlive
    // the FFmpeg context.
    AVIOInterruptCB ffmpegInterrupt() const;

  private:
    std::stop_token token_;
};

class StopToken::SocketWatch {
  public:
    SocketWatch(const std::stop_token& token, int fd);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

  private:
    struct Shutdown {
        int fd;
        void operator()() const;
    };
    std::stop_callback<Shutdown> callback_;
};

// One named thread that its owner stops: requestStop() from any thread ends
// the body's waits (see StopToken), stop() also joins. The destructor stops.
class Worker {
  public:
    using Body = std::function<void(const StopToken&)>;

    Worker() = default;
    ~Worker() { stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts body on a new thread named name (at most 15 characters show).
    // A worker that still runs is stopped and joined first.
    void start(std::string name, Body body);

    // Any thread, harmless twice or before start().
    void requestStop();
    // Requests the stop and joins. Not from the worker's own thread.
    void stop();

    bool started() const { return thread_.joinable(); }
    bool stopRequested() const { return thread_.get_stop_token().stop_requested(); }

  private:
    std::jthread thread_;
};

}  // namespace zelvo::platform
