#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/encodable_value.h"
#include "engine/standard_codec.h"

namespace zelvo::engine {

// Readable values in failure messages.
void PrintTo(const EncodableValue& value, std::ostream* out);

// Wire bytes written as text: "03 07 00 00 00" <-> bytes.
Bytes hex(std::string_view text);
std::string hexOf(const Bytes& bytes);

// Runs the event loop until `done()` holds. The limit only keeps a broken test
// from hanging; nothing here measures time.
template <typename Done>
bool processEventsUntil(Done done) {
    const QDeadlineTimer limit(10000);
    while (!done()) {
        if (limit.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs everything already posted to the GUI thread, and what that posts in
// turn (a delivery posts its reply): posted events run in order, so once two
// markers posted one after the other have run, so has everything before them.
inline void flushEvents() {
    for (int hop = 0; hop < 2; ++hop) {
        bool ran = false;
        QObject marker;
        QMetaObject::invokeMethod(
            &marker, [&ran] { ran = true; }, Qt::QueuedConnection);
        processEventsUntil([&ran] { return ran; });
    }
}

}  // namespace zelvo::engine
