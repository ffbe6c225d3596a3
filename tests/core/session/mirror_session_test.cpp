// Session lifecycle against the real adb server on an isolated port, with a
// bare OpenGL window (needs a display: the test run provides Xvfb).
#include "core/session/mirror_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <mutex>

#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

struct Report {
    std::string kind;
    std::string detail;
};

// Records a session's reports; waits process GUI events so posted window
// messages are delivered meanwhile.
class Reports {
  public:
    SessionEventCallback callback() {
        return
            [this](const std::string&, const std::string& kind, const std::string& detail, double) {
                std::lock_guard lock(mutex_);
                reports_.push_back({kind, detail});
            };
    }
    std::vector<Report> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 20s) const {
        return test::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return all().size() >= count;
            },
            timeout);
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

SessionWindowFactory testWindow(test::SessionTestWindow** out) {
    return [out](PhoneWindowHost&) {
        auto window = std::make_unique<test::SessionTestWindow>(180, 320);
        *out = window.get();
        return window;
    };
}

class MirrorSessionTest : public ::testing::Test {
  protected:
    test::IsolatedAdbServer adb;
    Reports reports;
    test::SessionTestWindow* window = nullptr;
};

// No phone with this serial: every attempt fails at the port forward and the
// session keeps retrying until it is closed.
TEST_F(MirrorSessionTest, FailedAttemptsReportAndRetryUntilClosed) {
    auto session = std::make_unique<MirrorSession>("ZSIM-MISSING", "Teléfono", SessionOptions{},
                                                   reports.callback(), testWindow(&window));
    ASSERT_TRUE(reports.waitFor(4));
    session.reset();

    const auto all = reports.all();
    ASSERT_GE(all.size(), 5U);
    EXPECT_EQ(all[0].kind, "conectando");
    EXPECT_EQ(all[0].detail, "");
    EXPECT_EQ(all[1].kind, "reconectando");
    EXPECT_EQ(all[1].detail, "No se pudo abrir el canal USB");
    EXPECT_EQ(all[2].kind, "reconectando");  // the next attempt starts with the same reason
    EXPECT_EQ(all[2].detail, "No se pudo abrir el canal USB");
    EXPECT_EQ(all.back().kind, "cerrado");
    for (std::size_t i = 1; i + 1 < all.size(); ++i)
        EXPECT_EQ(all[i].kind, "reconectando");
}

TEST_F(MirrorSessionTest, AbsentPhoneWaitsSilentlyUntilClosed) {
    auto session = std::make_unique<MirrorSession>("ZSIM-MISSING", "Teléfono", SessionOptions{},
                                                   reports.callback(), testWindow(&window));
    ASSERT_TRUE(reports.waitFor(2));
    session->setPresent(false);
    // A running attempt ends at once and its pause runs out; after that a
    // session that waits without polling reports nothing more.
    std::this_thread::sleep_for(1000ms);
    const auto settled = reports.all().size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(reports.all().size(), settled);

    session->requestStop();
    ASSERT_TRUE(reports.waitFor(settled + 1, 5s));
    EXPECT_EQ(reports.all().back().kind, "cerrado");

    // Lost connections reset the window's status, and the end closes it.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        const auto messages = window->messages();
        return !messages.empty() && messages.back().message == WindowMessage::CloseWindow;
    }));
    const auto messages = window->messages();
    EXPECT_EQ(messages.front().message, WindowMessage::Stats);
    EXPECT_EQ(messages.front().wParam, 0);
    session.reset();
}

}  // namespace
}  // namespace zelvo
