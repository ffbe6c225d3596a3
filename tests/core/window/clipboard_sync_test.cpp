// Clipboard sync of phone windows on a real X clipboard (Xvfb), against
// another program on the display (zelvo-clipboard-peer) that copies and
// reads as a desktop program would. The phone is a fake session whose
// control bytes the test decodes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest/QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "core/window/phone_window.h"
#include "tests/core/window/window_test_support.h"
#include "tests/support/clipboard_peer.h"
#include "tests/support/gui_stall_meter.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

Sent setClipboard(const std::string& text, bool paste) {
    Sent s;
    s.type = control::kTypeSetClipboard;
    s.text = text;
    s.paste = paste;
    return s;
}

ClipboardReport copied(ClipboardOrigin origin, const std::string& text) {
    return {origin, text};
}

// Runs the event loop for a while: clipboard changes of other programs
// arrive as X events.
void settle(int ms = 300) {
    QTest::qWait(ms);
}

class ClipboardSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each case starts from a clipboard nobody in this process owns.
        ASSERT_TRUE(peer.started());
        ASSERT_TRUE(peer.set(QStringLiteral("inicio")));
        settle(200);  // the change reaches this process before any window listens
        window = std::make_unique<PhoneWindow>(host);
        settle(100);
        ASSERT_EQ(host.sent(), std::vector<Sent>{});
    }
    void TearDown() override { window.reset(); }

    // What the phone announced reaches the window from the control thread.
    void phoneCopies(const std::string& text) {
        std::thread([&] { window->phoneClipboardChanged(text); }).join();
        settle(100);
    }
    void type(const QString& text, Qt::KeyboardModifiers modifiers = {}, int qtKey = 0) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(window.get(), &press);
    }
    void ctrlV() { type(QStringLiteral("\x16"), Qt::ControlModifier, Qt::Key_V); }

    ClipboardPeer peer;
    FakeHost host;
    std::unique_ptr<PhoneWindow> window;
};

TEST_F(ClipboardSyncTest, APcCopyReachesThePhoneOnceWithLineFeeds) {
    ASSERT_TRUE(peer.set(QStringLiteral("hola")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("hola", false));
    ASSERT_TRUE(peer.set(QStringLiteral("hola")));  // copied again: already on the phone
    ASSERT_TRUE(peer.set(QStringLiteral("uno\r\ndos\rtres")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("uno\ndos\rtres", false));
    settle();
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
    EXPECT_EQ(host.copied,
              (std::vector<ClipboardReport>{copied(ClipboardOrigin::pc, "hola"),
                                            copied(ClipboardOrigin::pc, "uno\ndos\rtres")}));
}

TEST_F(ClipboardSyncTest, APhoneCopyReachesThePcAsItCameAndDoesNotComeBack) {
    phoneCopies("línea 1\nlínea 2");
    EXPECT_EQ(peer.get(), QStringLiteral("línea 1\nlínea 2"));
    ASSERT_TRUE(peer.waitForChanges(1));
    phoneCopies("línea 1\nlínea 2");  // reported again: nothing to do
    settle();
    EXPECT_EQ(peer.changes(), QStringList{QStringLiteral("línea 1\nlínea 2")});
    EXPECT_EQ(host.sent(), std::vector<Sent>{}) << "the PC's own write is not sent back";

    // The phone telling back the text the PC just sent changes nothing.
    ASSERT_TRUE(peer.set(QStringLiteral("desde el PC")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("desde el PC", false));
    phoneCopies("desde el PC");
    settle();
    EXPECT_EQ(peer.changes().size(), 1);
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(host.copied,
              (std::vector<ClipboardReport>{copied(ClipboardOrigin::phone, "línea 1\nlínea 2"),
                                            copied(ClipboardOrigin::pc, "desde el PC")}));
}

// Two copies on the phone before the window's next turn: the PC clipboard
// takes the newest, and both are reported in order (the history keeps each).
TEST_F(ClipboardSyncTest, PhoneCopiesWithinOneTurnAreEachReported) {
    std::thread([&] {
        window->phoneClipboardChanged("primero");
        window->phoneClipboardChanged("segundo");
    }).join();
    settle(100);
    EXPECT_EQ(peer.get(), QStringLiteral("segundo"));
    EXPECT_EQ(host.copied,
              (std::vector<ClipboardReport>{copied(ClipboardOrigin::phone, "primero"),
                                            copied(ClipboardOrigin::phone, "segundo")}));
}

TEST_F(ClipboardSyncTest, APasswordStaysOffThePhoneButCtrlVPastesIt) {
    ASSERT_TRUE(peer.set(QStringLiteral("S3cret-Passw0rd!"), true));
    settle();
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
    ctrlV();
    EXPECT_EQ(host.sent(), std::vector<Sent>{setClipboard("S3cret-Passw0rd!", true)});
    EXPECT_TRUE(host.copied.empty());
}

TEST_F(ClipboardSyncTest, ATextTooLongForTheMessageIsNotSentAndTheLastSyncedStays) {
    ASSERT_TRUE(peer.set(QStringLiteral("corto")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("corto", false));
    ASSERT_TRUE(peer.set(QString(control::kMaxSetClipboardText + 1, QChar(u'a'))));
    settle();
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
    EXPECT_EQ(host.copied.size(), 1U);
    // The restore after a typed character puts back the last synced text.
    type(QStringLiteral("€"));
    EXPECT_EQ(host.sent(), std::vector<Sent>{setClipboard("€", true)});
    EXPECT_EQ(host.sentLater(3000), setClipboard("corto", false));
}

TEST_F(ClipboardSyncTest, SyncOffStopsBothWaysAndDropsWaitingPhoneTexts) {
    host.clipboardSync = false;
    ASSERT_TRUE(peer.set(QStringLiteral("uno")));
    phoneCopies("dos");
    settle();
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
    EXPECT_EQ(peer.get(), QStringLiteral("uno"));

    // Texts waiting when sync goes off are dropped, not delivered later.
    host.clipboardSync = true;
    std::thread([&] { window->phoneClipboardChanged("tres"); }).join();
    host.clipboardSync = false;
    settle();
    host.clipboardSync = true;
    settle();
    EXPECT_EQ(peer.get(), QStringLiteral("uno"));
    EXPECT_TRUE(peer.changes().isEmpty());
    EXPECT_TRUE(host.copied.empty());
}

TEST_F(ClipboardSyncTest, APcCopyReachesEveryOpenPhoneWindow) {
    FakeHost otherHost;
    PhoneWindow other(otherHost);
    ASSERT_TRUE(peer.set(QStringLiteral("para todos")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("para todos", false));
    EXPECT_EQ(otherHost.sentLater(2000), setClipboard("para todos", false));
}

TEST_F(ClipboardSyncTest, ACharacterTypedThroughThePhoneClipboardIsNoCopy) {
    type(QStringLiteral("€"));
    EXPECT_EQ(host.sent(), std::vector<Sent>{setClipboard("€", true)});
    phoneCopies("€");  // the phone announces its clipboard change
    settle();
    EXPECT_TRUE(peer.changes().isEmpty());
    EXPECT_TRUE(host.copied.empty());
}

TEST_F(ClipboardSyncTest, TheOwnerLeavingTakesNothingFromThePhone) {
    ASSERT_TRUE(peer.set(QStringLiteral("se va")));
    EXPECT_EQ(host.sentLater(2000), setClipboard("se va", false));
    peer.quit();
    settle(500);
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
    EXPECT_EQ(host.copied, (std::vector<ClipboardReport>{copied(ClipboardOrigin::pc, "se va")}));
}

// Whatever the phone sends, the PC gets valid text, and reading it back is no
// new copy for the phone.
TEST_F(ClipboardSyncTest, BadPhoneTextsArriveAsValidText) {
    const std::string big(256 * 1024, 'x');
    const struct {
        std::string sent;
        QString onPc;
    } cases[] = {
        {std::string("antes\0después", 14), QStringLiteral("antes")},
        {"\xFF\xFEok\xC3", QStringLiteral("\uFFFD\uFFFDok\uFFFD")},
        {big, QString::fromStdString(big)},
    };
    for (const auto& c : cases) {
        phoneCopies(c.sent);
        EXPECT_EQ(peer.get(), c.onPc);
        ASSERT_FALSE(host.copied.empty());
        EXPECT_EQ(host.copied.back().text, c.onPc.toStdString());
    }
    settle();
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
}

// 1000 phone copies a second for a second: the window keeps answering, the
// newest text ends on the PC, and the texts are reported in order.
TEST_F(ClipboardSyncTest, AFloodOfPhoneCopiesKeepsTheWindowResponsive) {
    std::atomic<bool> done{false};
    GuiStallMeter stalls;
    std::thread phone([&] {
        for (int i = 0; i < 1000; ++i) {
            window->phoneClipboardChanged("copia " + std::to_string(i));
            std::this_thread::sleep_for(1ms);
        }
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    phone.join();
    settle();
    // Busy, not waiting for a core on a loaded machine (the wall gap is printed).
    EXPECT_LT(stalls.longestBusyMs(), 50) << "wall gap " << stalls.longestGapMs() << " ms";
    EXPECT_EQ(peer.get(), QStringLiteral("copia 999"));
    ASSERT_FALSE(host.copied.empty());
    EXPECT_EQ(host.copied.back().text, "copia 999");
    for (std::size_t i = 1; i < host.copied.size(); ++i)
        EXPECT_LT(std::stoi(host.copied[i - 1].text.substr(6)),
                  std::stoi(host.copied[i].text.substr(6)));
    EXPECT_EQ(host.sent(), std::vector<Sent>{});
}

}  // namespace
}  // namespace zelvo::test
