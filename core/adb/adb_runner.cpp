#include "core/adb/adb_runner.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/platform/program_directory.h"

namespace zelvo {

std::string adbProgramPath() {
    return platform::programDirectory() + "/adb";
}

std::vector<std::string> splitCommandLine(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty argument
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::vector<std::string> adbArguments(std::string_view serial, std::string_view command) {
    std::vector<std::string> args{adbProgramPath()};
    if (!serial.empty()) {
        args.emplace_back("-s");
        args.emplace_back(serial);
    }
    for (auto& word : splitCommandLine(command))
        args.push_back(std::move(word));
    return args;
}

std::unique_ptr<platform::ChildProcess> launchAdb(std::string_view serial, std::string_view command,
                                                  bool jobBound, bool wantStdout, bool wantStdin) {
    platform::SpawnOptions options;
    options.argv = adbArguments(serial, command);
    options.jobBound = jobBound;
    options.wantStdout = wantStdout;
    options.wantStdin = wantStdin;
    return platform::spawnProcess(options);
}

std::string runAdb(std::string_view serial, std::string_view command) {
    auto child = launchAdb(serial, command, false, true, false);
    if (!child)
        return {};
    std::string output;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(child->stdoutRead().get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(chunk, static_cast<std::size_t>(n));
    }
    child->stdoutRead().reset();
    child->waitFor(std::chrono::milliseconds(10000));
    return output;
}

}  // namespace zelvo
