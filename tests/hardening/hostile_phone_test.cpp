// Whole sessions against a simulated phone that breaks the stream on purpose
// (the simulator's "hostile" modes), behind the real adb server: for each,
// the session ends the attempt with the right text and reconnects, or keeps
// mirroring when the stream is odd but valid, and memory stays bounded. No
// display: frames go to a null sink, and any logged warning fails the test.
//
// Each case holds its session for the same time and logs its peak resident
// memory ("peak RSS"), so a case can be compared against the normal session.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/session/mirror_session.h"
#include "tests/core/session/session_state_reports.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every case keeps its session open this long, so peaks compare.
constexpr auto kSessionLength = 10s;
// What a hostile stream may add to the peak over the process's memory at
// the start: far below a 4 GiB allocation, far above a normal session.
// Under AddressSanitizer freed memory waits in its quarantine (256 MiB) and
// every allocation is padded: a flood of small packets lifts the peak there
// (to ~800 MiB) while an optimised build stays within a few MiB of normal.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakGrowthBoundKiB = 1024 * 1024;
#else
constexpr long kPeakGrowthBoundKiB = 256 * 1024;
#endif

long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

// Starts a new peak at the present resident size.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Lets the decoder's complaints through (a phone that streams garbage is
// worth a warning) and counts them; any other warning still fails the test.
class DecoderComplaints {
  public:
    DecoderComplaints() { previous_ = qInstallMessageHandler(&handle); }
    ~DecoderComplaints() { qInstallMessageHandler(previous_); }
    DecoderComplaints(const DecoderComplaints&) = delete;
    DecoderComplaints& operator=(const DecoderComplaints&) = delete;

    static int count() { return count_.load(); }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && context.category &&
            std::string_view(context.category) == "zelvo.session" && text.startsWith("ffmpeg: ")) {
            ++count_;
            return;
        }
        previous_(type, context, text);
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::atomic<int> count_{0};
};

// How long 10^6 tiny packets may take to be read through: seconds in an
// optimised build on a busy machine, minutes in a sanitized debug build.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kFloodWait = 240s;
#else
constexpr auto kFloodWait = 60s;
#endif

// At most this many complaints a second of session, whatever the phone sends
// (the decoder's log is limited per thread; a flood once logged 10^6).
constexpr int kComplaintsPerSecond = 50;

// "zero-length" -> "zero_length", a test name.
std::string testName(const std::string& mode) {
    std::string name = mode;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class HostilePhoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
        resetPeakResident();
        startKiB = statusKiB("VmRSS:");
    }

    void arm(const std::string& mode) {
        ASSERT_TRUE(phone->command("hostile", {{"mode", QString::fromStdString(mode)}}));
    }

    void open(SessionOptions options = {}) {
        opened = Clock::now();
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", options, reports.callback(), [this](PhoneWindowHost&) {
                auto made = std::make_unique<test::SessionTestWindow>();
                window = made.get();
                return made;
            });
    }

    // Holds the session to the common length, closes it (which must end
    // promptly with "cerrado") and logs the peak.
    void closeAtSessionLength(const std::string& caseName) {
        std::this_thread::sleep_until(opened + kSessionLength);
        framesAtClose = window->framesShown();
        secondsOpen = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - opened);
        const auto closing = Clock::now();
        session.reset();
        window = nullptr;
        EXPECT_LT(Clock::now() - closing, 5s) << "closing hung";
        ASSERT_FALSE(reports.all().empty());
        EXPECT_EQ(reports.all().back().state, SessionState::closed);
        const long peak = statusKiB("VmHWM:");
        std::printf("PEAK_RSS\t%s\t%ld KiB\t(start %ld KiB, %ld frames)\n", caseName.c_str(), peak,
                    startKiB, static_cast<long>(framesAtClose));
        EXPECT_LT(peak - startKiB, kPeakGrowthBoundKiB);
    }

    // Whether the simulator logged this server event ("hostile", "end", ...).
    bool serverLogged(const QString& event, const QString& detail) {
        for (const QJsonValue& logged : phone->events()) {
            if (logged["type"] == "server" && logged["event"] == event &&
                logged["detail"] == detail)
                return true;
        }
        return false;
    }

    int keysReceived(int keyCode) {
        int count = 0;
        for (const QJsonValue& logged : phone->events()) {
            if (logged["type"] == "control" && logged["msg"] == "key" &&
                logged["keycode"].toInt() == keyCode)
                ++count;
        }
        return count;
    }

    // A case that failed early still ends its session before what the
    // session's callbacks use goes away.
    void TearDown() override { session.reset(); }

    test::SessionStateReports reports;
    Clock::time_point opened;
    long startKiB = 0;
    uint64_t framesAtClose = 0;
    std::chrono::seconds secondsOpen{0};
    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    test::SessionTestWindow* window = nullptr;  // owned by the session
    std::unique_ptr<MirrorSession> session;
};

TEST_F(HostilePhoneTest, NormalSessionForReference) {
    open();
    EXPECT_EQ(reports.waitFor(SessionState::connected), "Pixel_Sim");
    std::printf("connected after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - opened).count());
    closeAtSessionLength("normal");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
}

// Streams the session must refuse: the attempt ends with the text, the
// session reconnects 800 ms later, and the phone (behaving again) connects.
struct RefusedStream {
    std::string mode;
    std::string text;
    friend void PrintTo(const RefusedStream& stream, std::ostream* out) { *out << stream.mode; }
};

class RefusedStreamTest : public HostilePhoneTest,
                          public ::testing::WithParamInterface<RefusedStream> {};

TEST_P(RefusedStreamTest, EndsTheAttemptWithItsTextAndReconnects) {
    arm(GetParam().mode);
    open();
    EXPECT_EQ(reports.waitFor(SessionState::reconnecting), GetParam().text);
    EXPECT_EQ(reports.waitFor(SessionState::connected), "Pixel_Sim");
    EXPECT_EQ(window->all<PictureSize>().back(), (PictureSize{360, 800}));
    closeAtSessionLength(GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(HostilePhone, RefusedStreamTest,
                         ::testing::Values(RefusedStream{"zero-length", "Datos de video inválidos"},
                                           RefusedStream{"huge-length", "Datos de video inválidos"},
                                           RefusedStream{"unknown-codec",
                                                         "Códec de video inesperado"},
                                           // The 5 s handshake timeout ends the wait.
                                           RefusedStream{"half-handshake", "Conexión incompleta"}),
                         [](const auto& tested) { return testName(tested.param.mode); });

// A session packet announcing 65535 x 65535: the picture's size comes from
// the decoded frames, not the announcement.
TEST_F(HostilePhoneTest, HugeAnnouncedFrameMirrorsAtTheRealSize) {
    arm("huge-frame");
    open();
    EXPECT_EQ(reports.waitFor(SessionState::connected), "Pixel_Sim");
    EXPECT_TRUE(test::waitUntil([&] {
        const auto sizes = window->all<PictureSize>();
        return !sizes.empty() && sizes.back() == PictureSize{360, 800};
    }));
    closeAtSessionLength("huge-frame");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
}

// Every byte of the handshake and the stream in a read of its own. Each byte
// waits for adb's round trip, so the picture is kept small and still.
TEST_F(HostilePhoneTest, StreamReadOneByteAtATimeMirrors) {
    ASSERT_TRUE(phone->command("still", {{"on", true}}));
    arm("byte-by-byte");
    SessionOptions options;
    options.maxSize = 400;
    options.bitrate = 1'000'000;
    open(options);
    EXPECT_EQ(reports.waitFor(SessionState::connected, 0, 60s), "Pixel_Sim");
    std::printf("connected after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - opened).count());
    EXPECT_TRUE(test::waitUntil([&] {
        const auto sizes = window->all<PictureSize>();
        return !sizes.empty() && sizes.back() == PictureSize{176, 400};
    }));
    closeAtSessionLength("byte-by-byte");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
}

TEST_F(HostilePhoneTest, NameWithoutZeroIsCutAtItsSixtyFourBytes) {
    arm("unterminated-name");
    open();
    const auto name = reports.waitFor(SessionState::connected);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->size(), 64U);
    EXPECT_TRUE(name->starts_with("Pixel_SimPixel_Sim")) << *name;
    closeAtSessionLength("unterminated-name");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
}

TEST_F(HostilePhoneTest, MillionTinyPacketsAreReadThroughAndTheMirrorGoesOn) {
    const DecoderComplaints complaints;
    arm("tiny-packets");
    open();
    ASSERT_TRUE(reports.waitFor(SessionState::connected));
    const auto connected = Clock::now();
    // Reading them through takes seconds (each goes to the decoder, which
    // refuses it): the waits are generous for a loaded machine.
    ASSERT_TRUE(test::waitUntil([&] { return serverLogged("hostile", "tiny packets written"); },
                                kFloodWait));
    // Frames written after the flood arrive only once it was all read.
    const uint64_t before = window->framesShown();
    EXPECT_TRUE(test::waitUntil([&] { return window->framesShown() > before + 10; }, kFloodWait));
    std::printf("tiny packets read through in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - connected).count());
    closeAtSessionLength("tiny-packets");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
    EXPECT_LE(DecoderComplaints::count(), kComplaintsPerSecond * (secondsOpen.count() + 1));
}

TEST_F(HostilePhoneTest, HugeClipboardLengthStopsOnlyTheReceiver) {
    arm("huge-clipboard");
    open();
    ASSERT_TRUE(reports.waitFor(SessionState::connected));
    // The phone's messages are no longer read, but keys still reach it.
    constexpr int kHome = 3;
    session->control().sendKeyPress(kHome);
    EXPECT_TRUE(test::waitUntil([&] { return keysReceived(kHome) == 2; }));
    closeAtSessionLength("huge-clipboard");
    EXPECT_EQ(reports.countOf(SessionState::reconnecting), 0U);
}

// Parameter sets the decoder cannot read: no packet after them gives a
// picture, so the attempt ends with the stream's failure text instead of
// staying "conectando" for good, and the next attempt (the phone behaving
// again) mirrors.
TEST_F(HostilePhoneTest, GarbageParameterSetsEndTheAttemptAndReconnect) {
    const DecoderComplaints complaints;
    arm("garbage-config");
    open();
    EXPECT_EQ(reports.waitFor(SessionState::reconnecting), "Datos de video inválidos");
    EXPECT_GT(DecoderComplaints::count(), 0);
    EXPECT_EQ(reports.waitFor(SessionState::connected), "Pixel_Sim");
    closeAtSessionLength("garbage-config");
    EXPECT_GT(framesAtClose, 0U);
    EXPECT_LE(DecoderComplaints::count(), kComplaintsPerSecond * (secondsOpen.count() + 1));
}

}  // namespace
}  // namespace zelvo
