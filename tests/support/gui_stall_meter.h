#pragma once

// Measures how long the GUI thread's event loop went without turning: a
// 2 ms timer notes the longest gap between its ticks while the meter lives,
// both in wall time and in the CPU time the GUI thread spent in between. On a
// loaded machine the wall gap also counts time the thread waited for a core;
// the CPU time is what the program itself kept the loop busy.

#include <time.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace zelvo::test {

class GuiStallMeter {
  public:
    GuiStallMeter() {
        ticker_.setInterval(2);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceTick_.restart());
            const double cpu = threadCpuMs();
            longestBusy_ = std::max(longestBusy_, cpu - lastCpu_);
            lastCpu_ = cpu;
        });
        sinceTick_.start();
        lastCpu_ = threadCpuMs();
        ticker_.start();
    }
    // The longest gap so far, in milliseconds of wall time.
    qint64 longestGapMs() const { return longest_; }
    // The most CPU time the GUI thread spent between two turns, in milliseconds.
    double longestBusyMs() const { return longestBusy_; }

  private:
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    QTimer ticker_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
    double lastCpu_ = 0;
    double longestBusy_ = 0;
};

}  // namespace zelvo::test
