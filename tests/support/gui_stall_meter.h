#pragma once

// Measures how long the GUI thread's event loop went without turning: a
// 2 ms timer notes the longest gap between its ticks while the meter lives.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace zelvo::test {

class GuiStallMeter {
  public:
    GuiStallMeter() {
        ticker_.setInterval(2);
        QObject::connect(&ticker_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
        sinceTick_.start();
        ticker_.start();
    }
    // The longest gap so far, in milliseconds.
    qint64 longestGapMs() const { return longest_; }

  private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

}  // namespace zelvo::test
