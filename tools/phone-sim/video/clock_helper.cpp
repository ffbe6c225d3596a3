#include "tools/phone-sim/video/clock_helper.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "core/platform/process.h"
#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The first executable NAME in a PATH folder, or nothing.
std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Debian's enjarify is a script that runs the first python3 on PATH with
// Debian's enjarify module. An interpreter of its own earlier on PATH (pyenv,
// a virtual environment) lacks that module, so unless PYTHON names one the
// script is pointed at the system's.
std::vector<std::string> enjarifyCommand(const std::string& enjarify) {
    const char* systemPython = "/usr/bin/python3";
    if (std::getenv("PYTHON") || ::access(systemPython, X_OK) != 0)
        return {enjarify};
    return {"/usr/bin/env", std::string("PYTHON=") + systemPython, enjarify};
}

// The jar for this dex, made by enjarify the first time it is asked for.
// Nothing when enjarify fails.
std::optional<fs::path> jarFor(const std::string& dex, const std::string& enjarify,
                               const fs::path& cacheFolder) {
    // Two sessions may start the same helper at once: one converts.
    static std::mutex converting;
    std::lock_guard lock(converting);
    const std::string sha1 =
        QCryptographicHash::hash(QByteArrayView(dex.data(), static_cast<qsizetype>(dex.size())),
                                 QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    const fs::path jar = cacheFolder / (sha1 + ".jar");
    std::error_code error;
    if (fs::exists(jar, error))
        return jar;
    fs::create_directories(cacheFolder, error);
    const fs::path dexFile = cacheFolder / (sha1 + ".dex");
    std::ofstream(dexFile, std::ios::binary)
        .write(dex.data(), static_cast<std::streamsize>(dex.size()));
    const fs::path partial = cacheFolder / (sha1 + ".jar.part");
    std::vector<std::string> argv = enjarifyCommand(enjarify);
    argv.insert(argv.end(), {"--force", "--output", partial.string(), dexFile.string()});
    auto child = platform::spawnProcess({argv, false, false, true});
    if (!child)
        return std::nullopt;
    child->waitFor(120s);
    child->kill();  // reaps it; does nothing once it ended
    if (child->exitCode() != 0 || !fs::exists(partial, error))
        return std::nullopt;
    fs::rename(partial, jar, error);
    return error ? std::nullopt : std::optional(jar);
}

}  // namespace

int runClockHelper(int in, int out) {
    std::array<uint8_t, 256> buffer{};
    for (;;) {
        ssize_t n = readSome(in, buffer);
        if (n <= 0)
            return 0;
        // Read the clock per line, as late as possible: the PC takes the middle
        // of its round trip as the moment of the reading.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[static_cast<size_t>(i)] != '\n')
                continue;
            std::string reply = std::to_string(monotonicNanos()) + "\n";
            if (!writeAll(out, reply))
                return 1;
        }
    }
}

std::optional<JvmTools> findJvmTools() {
    auto enjarify = findOnPath("enjarify");
    auto java = findOnPath("java");
    if (!enjarify || !java)
        return std::nullopt;
    return JvmTools{*enjarify, *java};
}

int runClockHelperOnJvm(const std::string& dex, const JvmTools& tools, const fs::path& cacheFolder,
                        int in, int out, int err) {
    const auto jar = jarFor(dex, tools.enjarify, cacheFolder);
    if (!jar) {
        writeAll(err, "[sim] enjarify could not turn the pushed dex into a jar\n");
        return 1;
    }
    // A small JVM: one garbage collector thread, the quick compiler only.
    platform::SpawnOptions options{
        {tools.java, "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-cp", jar->string(), "Reloj"}};
    options.jobBound = true;
    options.stdinFrom = in;
    options.stdoutTo = out;
    auto java = platform::spawnProcess(options);
    if (!java) {
        writeAll(err, "[sim] java could not be started\n");
        return 1;
    }
    // It ends with its input: when the PC closes the stream, or the phone
    // shuts the stream down.
    while (!java->waitFor(1s)) {
    }
    return *java->exitCode();
}

}  // namespace zelvo::sim
