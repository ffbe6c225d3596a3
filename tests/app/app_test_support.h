#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <chrono>

namespace zelvo::app::test {

// Runs the event loop until `cond()` holds. The limit only keeps a broken test
// from hanging; nothing here measures time.
template <typename Cond>
bool esperar(Cond cond, std::chrono::milliseconds limite = std::chrono::seconds(15)) {
    const QDeadlineTimer fin(limite);
    while (!cond()) {
        if (fin.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for a while (to see that something does NOT happen).
inline void girar(std::chrono::milliseconds tiempo) {
    const QDeadlineTimer fin(tiempo);
    while (!fin.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace zelvo::app::test
