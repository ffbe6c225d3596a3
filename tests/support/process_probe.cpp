// A small program the process tests start as a child, doing on demand what
// a misbehaving or well-behaved child would:
//   hang                      sleep until killed
//   fds                       print the open descriptor numbers, one per line
//   cat                       copy stdin to stdout
//   bytes N                   write N bytes ('a' + i % 26) to stdout
//   spawn job|free PROG ARGS  start PROG as a job-bound or free child, print
//                             its pid, then hang
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/platform/process.h"

namespace {

[[noreturn]] void hang() {
    for (;;)
        ::pause();
}

void printFds() {
    DIR* dir = ::opendir("/proc/self/fd");
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == own)
            continue;
        std::printf("%s\n", name.c_str());
    }
    ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "hang")
        hang();
    if (mode == "fds") {
        printFds();
        return 0;
    }
    if (mode == "cat") {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(0, buffer, sizeof buffer)) > 0) {
            if (::write(1, buffer, static_cast<size_t>(n)) != n)
                return 1;
        }
        return 0;
    }
    if (mode == "bytes" && argc > 2) {
        const long count = std::atol(argv[2]);
        for (long i = 0; i < count; ++i)
            std::putchar('a' + static_cast<int>(i % 26));
        return 0;
    }
    if (mode == "spawn" && argc > 3) {
        zelvo::platform::SpawnOptions options;
        options.jobBound = std::string_view(argv[2]) == "job";
        for (int i = 3; i < argc; ++i)
            options.argv.emplace_back(argv[i]);
        auto child = zelvo::platform::spawnProcess(options);
        if (!child)
            return 2;
        std::printf("%d\n", child->pid());
        std::fflush(stdout);
        hang();
    }
    return 64;
}
