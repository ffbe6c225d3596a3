#include "core/adb/adb_runner.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/platform/program_directory.h"

namespace zelvo {

std::string_view describe(AdbFailure failure) {
    switch (failure) {
        case AdbFailure::notStarted:
            return "No se pudo ejecutar adb";
        case AdbFailure::outputTooLong:
            return "El teléfono respondió con demasiados datos";
    }
    return {};
}

std::string adbProgramPath() {
    return platform::programDirectory() + "/adb";
}

std::vector<std::string> adbArguments(std::string_view serial, const AdbCommand& command) {
    std::vector<std::string> args{adbProgramPath()};
    if (!serial.empty()) {
        args.emplace_back("-s");
        args.emplace_back(serial);
    }
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

std::unique_ptr<platform::ChildProcess> launchAdb(std::string_view serial,
                                                  const AdbCommand& command, bool jobBound,
                                                  bool wantStdout, bool wantStdin) {
    platform::SpawnOptions options;
    options.argv = adbArguments(serial, command);
    options.jobBound = jobBound;
    options.wantStdout = wantStdout;
    options.wantStdin = wantStdin;
    return platform::spawnProcess(options);
}

std::unique_ptr<platform::ChildProcess> launchAdbWithOutput(std::string_view serial,
                                                            const AdbCommand& command,
                                                            int outputFd) {
    platform::SpawnOptions options;
    options.argv = adbArguments(serial, command);
    options.jobBound = true;
    options.stdoutTo = outputFd;
    options.stderrTo = outputFd;
    return platform::spawnProcess(options);
}

Result<std::string, AdbFailure> captureOutput(platform::ChildProcess& child, std::size_t cap) {
    std::string output;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(child.stdoutRead().get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output.size() + static_cast<std::size_t>(n) > cap) {
            child.stdoutRead().reset();
            child.kill();
            return failure(AdbFailure::outputTooLong);
        }
        output.append(chunk, static_cast<std::size_t>(n));
    }
    child.stdoutRead().reset();
    return output;
}

std::unique_ptr<platform::ChildProcess> startAdb(std::string_view serial,
                                                 const AdbCommand& command) {
    return launchAdb(serial, command, false, true, false);
}

Result<std::string, AdbFailure> finishAdb(std::unique_ptr<platform::ChildProcess> child,
                                          std::size_t outputCap) {
    if (!child)
        return failure(AdbFailure::notStarted);
    auto output = captureOutput(*child, outputCap);
    if (output)
        child->waitFor(std::chrono::milliseconds(10000));
    return output;
}

Result<std::string, AdbFailure> runAdb(std::string_view serial, const AdbCommand& command,
                                       std::size_t outputCap) {
    return finishAdb(startAdb(serial, command), outputCap);
}

}  // namespace zelvo
