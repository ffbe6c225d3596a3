#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace zelvo::test {

// How often a wait looks at a condition that no event of this thread signals
// (one that another thread changes).
inline constexpr std::chrono::milliseconds kConditionTick{5};
// The longest a wait goes on running events that keep coming.
inline constexpr int kDrainLimitMs = 20;

// Runs this thread's event loop until `done()` holds; false when `limit`
// passed first. The limit only keeps a broken test from hanging; nothing
// here measures time. Between looks the thread sleeps in the event loop,
// woken by any event or by the tick: a wait that spun instead would take a
// whole core from the code under test on a two-core machine.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const QDeadlineTimer end(limit);
    QTimer tick;
    tick.start(kConditionTick);
    while (!done()) {
        if (end.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // And what those events posted in turn (a model's change, then the
        // labels that show it), before the condition is looked at again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainLimitMs);
    }
    return true;
}

// Runs the event loop for a while (to see that something does NOT happen).
inline void rotate(std::chrono::milliseconds time) {
    waitFor([] { return false; }, time);
}

}  // namespace zelvo::test
