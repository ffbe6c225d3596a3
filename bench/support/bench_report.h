// What every benchmark shares: the process's resident memory, and one
// machine-readable line per figure that scripts/bench gathers into its table.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zelvo::bench {

// A "Vm…:" line of a process's status in KiB, -1 if it is gone or /proc
// cannot be read.
inline long statusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

// Resident set size of a process in KiB (this one by default), -1 if it is
// gone or /proc cannot be read.
inline long residentKiB(pid_t pid = ::getpid()) {
    return statusKiB(pid, "VmRSS:");
}

// The most the resident size of this process reached since it started or
// since the last resetPeakResident(), in KiB; -1 if /proc cannot be read.
inline long peakResidentKiB() {
    return statusKiB(::getpid(), "VmHWM:");
}

// Starts the peak over from the present resident size (Linux: clear_refs 5).
inline bool resetPeakResident() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    return static_cast<bool>(refs.flush());
}

// The value below which `share` (0..1) of the values lie, by nearest rank:
// 0.5 the median, 0.95 the 95th percentile, 1 the largest. -1 when empty.
inline double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// One figure of the summary table, measured next to its reference in the
// same run. `ratio` is what the goal is stated on (reference/ours, ours/
// reference, or the figure itself for a plain limit); `goal` says it in words
// ("ratio >= 1.1", "<= 400 ms").
struct Figure {
    std::string name;
    std::string value;      // ours, with its unit
    std::string reference;  // the reference measured in the same run, or "-"
    double ratio = 0;
    std::string goal;
    bool met = false;
};

// A tab-separated line starting with "FIGURE"; the human-readable output of
// each benchmark stays as it is around it.
inline void printFigure(const Figure& figure) {
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\n", figure.name.c_str(), figure.value.c_str(),
                figure.reference.c_str(), figure.ratio, figure.goal.c_str(),
                figure.met ? "yes" : "no");
    std::fflush(stdout);
}

}  // namespace zelvo::bench
