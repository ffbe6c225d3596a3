#pragma once

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/encodable_value.h"
#include "engine/standard_codec.h"
#include "tests/support/event_wait.h"

namespace zelvo::engine {

// Readable values in failure messages.
void PrintTo(const EncodableValue& value, std::ostream* out);

// Wire bytes written as text: "03 07 00 00 00" <-> bytes.
Bytes hex(std::string_view text);
std::string hexOf(const Bytes& bytes);

// Runs the event loop until `done()` holds (at most 10 s).
template <typename Done>
bool processEventsUntil(Done done) {
    return zelvo::test::waitFor(done, std::chrono::seconds(10));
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
