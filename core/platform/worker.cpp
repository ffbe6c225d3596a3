#include "core/platform/worker.h"

#include "core/platform/platform_log.h"
#include "core/platform/socket.h"
#include "core/platform/thread_name.h"

namespace zelvo::platform {
namespace {

int stopRequestedCallback(void* token) {
    return static_cast<const std::stop_token*>(token)->stop_requested() ? 1 : 0;
}

}  // namespace

bool StopToken::sleepFor(std::chrono::milliseconds timeout) const {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, token_, timeout, [] { return false; }) && !stopRequested();
}

std::unique_ptr<StopToken::SocketWatch> StopToken::watchSocket(int fd) const {
    return std::make_unique<SocketWatch>(token_, fd);
}

AVIOInterruptCB StopToken::ffmpegInterrupt() const {
    return {&stopRequestedCallback, const_cast<std::stop_token*>(&token_)};
}

StopToken::SocketWatch::SocketWatch(const std::stop_token& token, int fd)
    : callback_(token, Shutdown{fd}) {
}

StopToken::SocketWatch::~SocketWatch() = default;

void StopToken::SocketWatch::Shutdown::operator()() const {
    shutdownBoth(fd);
}

void Worker::start(std::string name, Body body) {
    stop();
    thread_ = std::jthread([name = std::move(name), body = std::move(body)](std::stop_token token) {
        setCurrentThreadName(name.c_str());
        const StopToken stop(std::move(token));
        body(stop);
    });
}

void Worker::requestStop() {
    thread_.request_stop();
}

void Worker::stop() {
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        ZELVO_SOFT_FAIL(lcPlatform, "a worker cannot stop itself; it is left to end on its own");
        thread_.request_stop();
        thread_.detach();
        return;
    }
    thread_.request_stop();
    thread_.join();
}

}  // namespace zelvo::platform
