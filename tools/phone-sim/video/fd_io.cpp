#include "tools/phone-sim/video/fd_io.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace zelvo::sim {

namespace {

// write() on a pipe whose reader is gone: SIGPIPE is blocked for this thread
// during the call and a pending one is taken back, so only EPIPE remains.
ssize_t writeToPipe(int fd, const uint8_t* data, size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t n = ::write(fd, data, size);
    int error = errno;
    if (n < 0 && error == EPIPE) {
        timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

// send() with MSG_NOSIGNAL on sockets, a guarded write() on pipes and files.
ssize_t writeOnce(int fd, const uint8_t* data, size_t size) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
        n = writeToPipe(fd, data, size);
    return n;
}

}  // namespace

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = writeOnce(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool readExact(int fd, std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = readSome(fd, bytes.subspan(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

ssize_t readSome(int fd, std::span<uint8_t> bytes) {
    for (;;) {
        ssize_t n = ::read(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wakeup;
    std::unique_lock lock(mutex);
    return !wakeup.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
}

void nameThisThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

}  // namespace zelvo::sim
