// Session lifecycle against the real adb server on an isolated port, with a
// window that records what the session shows and no display at all.
#include "core/session/mirror_session.h"

#include <gtest/gtest.h>

#include "tests/core/session/session_state_reports.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

SessionWindowFactory testWindow(test::SessionTestWindow** out) {
    return [out](PhoneWindowHost&) {
        auto window = std::make_unique<test::SessionTestWindow>();
        *out = window.get();
        return window;
    };
}

class MirrorSessionTest : public ::testing::Test {
  protected:
    // Attempts get as far as the push, whose file is checked first.
    void SetUp() override { test::useTestServerArchive(); }

    test::IsolatedAdbServer adb;
    test::SessionStateReports reports;
    test::SessionTestWindow* window = nullptr;
};

// No phone with this serial: every attempt fails at the port forward and the
// session keeps retrying until it is closed.
TEST_F(MirrorSessionTest, FailedAttemptsReportAndRetryUntilClosed) {
    auto session = std::make_unique<MirrorSession>("ZSIM-MISSING", "Teléfono", SessionOptions{},
                                                   reports.callback(), testWindow(&window));
    ASSERT_TRUE(reports.waitForCount(4));
    session.reset();

    const auto all = reports.all();
    ASSERT_GE(all.size(), 5U);
    EXPECT_EQ(all[0], (SessionStateReport{SessionState::connecting, ""}));
    EXPECT_EQ(all[1],
              (SessionStateReport{SessionState::reconnecting, "No se pudo abrir el canal USB"}));
    // The next attempt starts with the same reason.
    EXPECT_EQ(all[2],
              (SessionStateReport{SessionState::reconnecting, "No se pudo abrir el canal USB"}));
    EXPECT_EQ(all.back().state, SessionState::closed);
    for (std::size_t i = 1; i + 1 < all.size(); ++i)
        EXPECT_EQ(all[i].state, SessionState::reconnecting);
}

TEST_F(MirrorSessionTest, AbsentPhoneWaitsSilentlyUntilClosed) {
    auto session = std::make_unique<MirrorSession>("ZSIM-MISSING", "Teléfono", SessionOptions{},
                                                   reports.callback(), testWindow(&window));
    ASSERT_TRUE(reports.waitForCount(2));
    session->setPresent(false);
    // A running attempt ends at once and its pause runs out; after that a
    // session that waits without polling reports nothing more.
    std::this_thread::sleep_for(1000ms);
    const auto settled = reports.all().size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(reports.all().size(), settled);

    session->requestStop();
    ASSERT_TRUE(reports.waitForCount(settled + 1, 5s));
    EXPECT_EQ(reports.all().back().state, SessionState::closed);

    // Lost connections reset the window's status, and the end closes it.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto calls = window->calls();
        return !calls.empty() &&
               std::holds_alternative<test::SessionTestWindow::Ended>(calls.back());
    }));
    const auto stats = window->all<SessionStats>();
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.front(), SessionStats{});
    session.reset();
}

}  // namespace
}  // namespace zelvo
