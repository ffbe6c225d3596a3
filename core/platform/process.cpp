#include "core/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/platform/thread_name.h"

namespace zelvo::platform {
namespace {

constexpr unsigned kCloseRangeCloexec = 1U << 2;  // CLOSE_RANGE_CLOEXEC, Linux 5.11

// Everything the forked child needs, prepared before fork: after fork only
// async-signal-safe calls are allowed.
struct PreparedChild {
    std::vector<std::string> args;
    std::vector<char*> argv;
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    int errorPipe = -1;  // write end; the child reports a failed exec here
    bool deathSignal = false;
    pid_t parent = 0;
};

[[noreturn]] void runChild(const PreparedChild& c) {
    if (c.deathSignal) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != c.parent)
            ::_exit(127);  // the parent already died
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // dup2 clears close-on-exec on the new descriptors 0, 1 and 2.
    if (::dup2(c.stdinFd, 0) < 0 || ::dup2(c.stdoutFd, 1) < 0 || ::dup2(c.stderrFd, 2) < 0) {
        const int err = errno;
        [[maybe_unused]] auto n = ::write(c.errorPipe, &err, sizeof err);
        ::_exit(127);
    }
    // Nothing but 0, 1 and 2 reaches the program: everything else is marked
    // close-on-exec (the error pipe stays open until exec succeeds).
    if (::syscall(SYS_close_range, 3U, ~0U, kCloseRangeCloexec) != 0) {
        for (int fd = 3; fd < 65536; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execv(c.argv[0], c.argv.data());
    const int err = errno;
    [[maybe_unused]] auto n = ::write(c.errorPipe, &err, sizeof err);
    ::_exit(127);
}

// Forks the child and waits until it has exec'd (or failed to).
pid_t forkPrepared(const PreparedChild& c, int errorRead) {
    const pid_t pid = ::fork();
    if (pid == 0)
        runChild(c);
    ::close(c.errorPipe);  // the parent's copy of the child's end, whatever happened
    if (pid < 0)
        return -1;
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(errorRead, &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {  // exec failed: collect the child at once
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

// Reaps a child that has ended. Returns its exit code, or nothing while it runs.
std::optional<int> tryReap(pid_t pid, bool block) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return std::nullopt;
    if (r < 0)
        return -1;  // not ours any more (already reaped elsewhere)
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The one long-lived thread that forks job-bound children. PR_SET_PDEATHSIG
// fires when the forking *thread* ends, so this thread lives as long as the
// process; when it is joined at exit, its remaining children are killed. It
// also reaps children whose owners let go of them before they ended.
class Spawner {
  public:
    static Spawner& instance() {
        static Spawner spawner;
        return spawner;
    }

    pid_t fork(const PreparedChild& child, int errorRead) {
        std::packaged_task<pid_t()> task([&] { return forkPrepared(child, errorRead); });
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.emplace_back(std::move(task));
        }
        wake_.notify_one();
        return result.get();
    }

    void adoptOrphan(pid_t pid) {
        {
            std::lock_guard lock(mutex_);
            orphans_.push_back(pid);
        }
        wake_.notify_one();
    }

    ~Spawner() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

  private:
    Spawner() : thread_([this] { run(); }) {}

    void run() {
        platform::setCurrentThreadName("zelvo-spawner");
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!tasks_.empty()) {
                auto task = std::move(tasks_.front());
                tasks_.pop_front();
                lock.unlock();
                task();
                lock.lock();
                continue;
            }
            std::erase_if(orphans_, [](pid_t pid) { return tryReap(pid, false).has_value(); });
            if (orphans_.empty()) {
                wake_.wait(lock);
            } else {
                wake_.wait_for(lock, std::chrono::seconds(1));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<pid_t()>> tasks_;
    std::vector<pid_t> orphans_;
    bool stop_ = false;
    std::thread thread_;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd stdinWrite, UniqueFd stdoutRead)
    : pid_(pid), stdinWrite_(std::move(stdinWrite)), stdoutRead_(std::move(stdoutRead)) {
}

ChildProcess::~ChildProcess() {
    if (!exitCode_ && !reapNow())
        Spawner::instance().adoptOrphan(pid_);
}

bool ChildProcess::reapNow() {
    if (!exitCode_)
        exitCode_ = tryReap(pid_, false);
    return exitCode_.has_value();
}

bool ChildProcess::waitFor(std::chrono::milliseconds timeout) {
    if (reapNow())
        return true;
    // A pidfd becomes readable when the child ends; fall back to polling.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reapNow()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (pidfd) {
            pollfd p{pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
    return true;
}

void ChildProcess::kill() {
    if (exitCode_)
        return;
    ::kill(pid_, SIGKILL);
    exitCode_ = tryReap(pid_, true);
}

std::unique_ptr<ChildProcess> spawnProcess(const SpawnOptions& options) {
    if (options.argv.empty())
        return nullptr;
    UniqueFd nullFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
    auto errorPipe = makePipe();
    if (!nullFd || !errorPipe)
        return nullptr;
    std::optional<Pipe> in;
    std::optional<Pipe> out;
    if (options.wantStdin && !(in = makePipe()))
        return nullptr;
    if (options.wantStdout && !(out = makePipe()))
        return nullptr;

    PreparedChild child;
    child.args = options.argv;
    for (auto& a : child.args)
        child.argv.push_back(a.data());
    child.argv.push_back(nullptr);
    const auto given = [&](int fd) { return fd >= 0 ? fd : nullFd.get(); };
    child.stdinFd = in ? in->read.get() : given(options.stdinFrom);
    child.stdoutFd = out ? out->write.get() : given(options.stdoutTo);
    child.stderrFd = given(options.stderrTo);
    child.errorPipe = errorPipe->write.release();  // forkPrepared closes it in the parent
    child.deathSignal = options.jobBound;
    child.parent = ::getpid();

    const pid_t pid = options.jobBound ? Spawner::instance().fork(child, errorPipe->read.get())
                                       : forkPrepared(child, errorPipe->read.get());
    if (pid < 0)
        return nullptr;
    // The child's ends are closed here in the parent by the Pipe destructors.
    return std::make_unique<ChildProcess>(pid, in ? std::move(in->write) : UniqueFd(),
                                          out ? std::move(out->read) : UniqueFd());
}

}  // namespace zelvo::platform
