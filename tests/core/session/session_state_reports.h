#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/session/mirror_session.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo::test {

// Keeps the state reports a session sends (connecting, reconnecting, ...), in
// order, for a test to wait on. The session calls in from its own threads.
class SessionStateReports {
  public:
    SessionReportCallback callback() {
        return [this](const std::string&, SessionReport report) {
            if (const auto* state = std::get_if<SessionStateReport>(&report)) {
                std::lock_guard lock(mutex_);
                reports_.push_back(*state);
            }
        };
    }

    std::vector<SessionStateReport> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    std::size_t countOf(SessionState state) const {
        std::size_t count = 0;
        for (const auto& report : all())
            count += report.state == state ? 1 : 0;
        return count;
    }

    // True once there are at least `count` reports.
    bool waitForCount(std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return waitUntil([&] { return all().size() >= count; }, timeout);
    }

    // The detail of the first report of that state after the first `after`;
    // nothing when none came in time.
    std::optional<std::string> waitFor(
        SessionState state, std::size_t after = 0,
        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        std::optional<std::string> detail;
        waitUntil(
            [&] {
                const auto now = all();
                for (std::size_t i = after; i < now.size(); ++i) {
                    if (now[i].state == state) {
                        detail = now[i].detail;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return detail;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<SessionStateReport> reports_;
};

}  // namespace zelvo::test
