#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/unique_fd.h"

namespace zelvo::platform {

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is the program's path; no shell is involved
    bool wantStdin = false;         // the parent receives the write end of the child's stdin
    bool wantStdout = false;        // the parent receives the read end of the child's stdout
    // Job-bound children die with this process, even when it is killed: they
    // are forked by one long-lived spawner thread with PR_SET_PDEATHSIG.
    bool jobBound = false;
    // Without a pipe: a descriptor of ours the child gets as its stdin or
    // stdout, shared with us (a socket a session talks over, say). -1: none.
    int stdinFrom = -1;
    int stdoutTo = -1;
    // A descriptor of ours the child gets as its stderr; -1: /dev/null.
    int stderrTo = -1;
};

// A started child. The child receives exactly stdin, stdout and stderr as
// asked (/dev/null otherwise) and no other descriptor.
// Destroying an unfinished child neither waits nor kills: it is reaped in
// the background once it ends.
class ChildProcess {
  public:
    ChildProcess(pid_t pid, UniqueFd stdinWrite, UniqueFd stdoutRead);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    UniqueFd& stdinWrite() { return stdinWrite_; }
    UniqueFd& stdoutRead() { return stdoutRead_; }

    // Waits up to timeout for the child to end. True once it has ended.
    bool waitFor(std::chrono::milliseconds timeout);
    // Kills the child (SIGKILL) and reaps it.
    void kill();
    // The exit status once the child has ended (128 + signal when killed).
    std::optional<int> exitCode() const { return exitCode_; }

  private:
    bool reapNow();

    pid_t pid_;
    UniqueFd stdinWrite_;
    UniqueFd stdoutRead_;
    std::optional<int> exitCode_;
};

// Starts a child. Returns nullptr when it cannot be started (missing program,
// no resources); then no descriptor is left open.
std::unique_ptr<ChildProcess> spawnProcess(const SpawnOptions& options);

}  // namespace zelvo::platform
