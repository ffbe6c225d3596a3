#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <chrono>

namespace zelvo::app::test {

// Runs the event loop until `cond()` holds. The limit only keeps a broken test
// from hanging; nothing here measures time.
template <typename Cond>
bool waitFor(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const QDeadlineTimer end(limit);
    while (!cond()) {
        if (end.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for a while (to see that something does NOT happen).
inline void rotate(std::chrono::milliseconds time) {
    const QDeadlineTimer end(time);
    while (!end.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace zelvo::app::test
