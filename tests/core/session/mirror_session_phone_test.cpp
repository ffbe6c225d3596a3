// Whole sessions against a simulated phone behind the real adb server: the
// server is pushed and started, the stream decoded and shown, losses
// reconnect, and nothing is left behind on the PC or the phone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <mutex>

#include "core/adb/adb_runner.h"
#include "core/adb/device_tracker.h"
#include "core/session/mirror_session.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class PhoneSessionTest : public ::testing::Test {
  protected:
    struct Report {
        std::string kind;
        std::string detail;
    };

    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
    }

    // The session's presence follows adb's device list, as the plug-in does it.
    void trackPresence() {
        tracker = std::make_unique<DeviceTracker>([this](DeviceList list) {
            bool present = false;
            for (const auto& device : list) {
                present |= device.serial == phone->serial() && device.state == "device";
            }
            std::lock_guard lock(mutex);
            if (session)
                session->setPresent(present);
        });
        tracker->start();
    }

    void open(SessionOptions options = {}) {
        std::lock_guard lock(mutex);
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", options,
            [this](const std::string&, const std::string& kind, const std::string& detail, double) {
                if (kind == "fps")
                    return;
                std::lock_guard inner(reportsMutex);
                reports.push_back({kind, detail});
            },
            [this](PhoneWindowHost&) {
                auto made = std::make_unique<test::SessionTestWindow>(180, 400);
                window = made.get();
                return made;
            });
    }

    void close() {
        std::unique_ptr<MirrorSession> ending;
        {
            std::lock_guard lock(mutex);
            ending = std::move(session);
        }
        ending.reset();
    }

    std::vector<Report> all() {
        std::lock_guard lock(reportsMutex);
        return reports;
    }

    // Waits (delivering window messages meanwhile) for a report of that kind
    // after the first `after` reports; returns its detail.
    std::optional<std::string> waitForReport(const std::string& kind, std::size_t after = 0,
                                             std::chrono::milliseconds timeout = 20s) {
        std::optional<std::string> detail;
        test::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                const auto now = all();
                for (std::size_t i = after; i < now.size(); ++i) {
                    if (now[i].kind == kind) {
                        detail = now[i].detail;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return detail;
    }

    bool windowGot(WindowMessage message, int64_t wParam, int64_t lParam) {
        return test::waitUntil([&] {
            QCoreApplication::processEvents();
            for (const auto& m : window->messages()) {
                if (m.message == message && m.wParam == wParam && m.lParam == lParam)
                    return true;
            }
            return false;
        });
    }

    std::string forwards() { return adb.adb("forward --list").output; }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::mutex mutex;  // session (the tracker reaches it from its thread)
    std::unique_ptr<MirrorSession> session;
    std::unique_ptr<DeviceTracker> tracker;
    test::SessionTestWindow* window = nullptr;
    std::mutex reportsMutex;
    std::vector<Report> reports;
};

TEST_F(PhoneSessionTest, ConnectsShowsThePhoneAndLeavesNothingBehind) {
    open();
    EXPECT_EQ(waitForReport("conectado"), "Pixel_Sim");
    EXPECT_EQ(all().front().kind, "conectando");
    EXPECT_TRUE(windowGot(WindowMessage::VideoSize, 360, 800));
    EXPECT_NE(forwards().find("localabstract:scrcpy_7c3e"), std::string::npos);

    close();
    EXPECT_EQ(all().back().kind, "cerrado");
    EXPECT_EQ(forwards().find("scrcpy_7c3e"), std::string::npos) << forwards();
    const auto jars = phone->shell("find /data/local/tmp -name 'zelvo-mirror-*'");
    EXPECT_EQ(jars.output, "") << jars.output;
    EXPECT_TRUE(test::waitUntil([&] {
        return phone->state()["state"].toObject()["servers"].toArray().isEmpty();
    })) << QJsonDocument(phone->state()).toJson().toStdString();
}

TEST_F(PhoneSessionTest, UnpluggedPhoneReconnectsWhenItIsBack) {
    trackPresence();
    open();
    ASSERT_TRUE(waitForReport("conectado"));
    const auto before = all().size();
    ASSERT_TRUE(phone->command("unplug"));
    EXPECT_EQ(waitForReport("reconectando", before), "Teléfono desconectado");

    ASSERT_TRUE(phone->command("plug"));
    EXPECT_TRUE(waitForReport("conectado", before));
    close();
    tracker->stop();
}

TEST_F(PhoneSessionTest, KilledServerReconnects) {
    open();
    ASSERT_TRUE(waitForReport("conectado"));
    const auto before = all().size();
    ASSERT_TRUE(phone->command("kill-server"));
    EXPECT_EQ(waitForReport("reconectando", before), "Teléfono desconectado");
    EXPECT_TRUE(waitForReport("conectado", before));
    close();
}

TEST_F(PhoneSessionTest, H265RefusedByThePhoneFallsBackToH264Once) {
    ASSERT_TRUE(phone->command("no-hevc", {{"on", true}}));
    SessionOptions options;
    options.h265 = true;
    open(options);
    EXPECT_TRUE(waitForReport("conectado"));
    EXPECT_FALSE(session->usesH265());
    EXPECT_EQ(session->takePendingNotice(), "Este equipo no admite H.265: se usa H.264.");
    close();
}

}  // namespace
}  // namespace zelvo
