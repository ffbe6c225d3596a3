#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "app/services/adb.h"
#include "app/services/clipboard_history.h"
#include "app/services/event_logger.h"
#include "app/services/pairing_flow.h"
#include "app/services/phone.h"

namespace zelvo::app {
namespace {

TEST(Phone, DerivedValues) {
    Phone t;
    t.serial = "emulator-5554";
    EXPECT_FALSE(t.wifi());
    EXPECT_EQ(t.title(), "emulator-5554");
    t.model = "Pixel_7_Pro";
    EXPECT_EQ(t.title(), "Pixel 7 Pro");
    t.name = "Pixel de Ana";
    EXPECT_EQ(t.title(), "Pixel de Ana");
    EXPECT_FALSE(t.isOpen());
    t.session = contract::SessionState::reconnecting;
    EXPECT_TRUE(t.isOpen());
    for (const char* network : {"192.168.1.18:5555", "adb-ZS1-abc._adb-tls-connect._tcp"}) {
        t.serial = network;
        EXPECT_TRUE(t.wifi()) << network;
    }
    t.serial = "192.168.1.18";
    EXPECT_FALSE(t.wifi());
}

TEST(Phone, ReadsTheInfoScript) {
    Phone t;
    const QString output =
        "\n@\nPixel_7\n@\n14\n@\nPhysical size: 1080x2400\nOverride size: 720x1600\n@\n"
        "Current Battery Service state:\n  AC powered: false\n  level: 87\n  scale: 100\n@\n"
        "Xiaomi\n0\n@\nZS123\n";
    ASSERT_TRUE(readInfoOutput(t, output, "@"));
    EXPECT_EQ(t.name, "Pixel_7");
    EXPECT_EQ(t.android, "14");
    EXPECT_EQ(t.width, 720);  // the last size printed wins
    EXPECT_EQ(t.height, 1600);
    EXPECT_EQ(t.battery, "87");
    EXPECT_FALSE(t.controlAllowed);
    EXPECT_EQ(t.hardwareSerial, "ZS123");

    ASSERT_TRUE(readInfoOutput(t, "Pixel Sim@x@14@nada@sin nivel@XIAOMI 1", "@"));
    EXPECT_EQ(t.name, "Pixel Sim");
    EXPECT_EQ(t.battery, std::nullopt);
    EXPECT_EQ(t.width, 720);  // kept when no size is printed
    EXPECT_TRUE(t.controlAllowed);
    ASSERT_TRUE(readInfoOutput(t, " @ @14@@@Google", "@"));
    EXPECT_EQ(t.name, std::nullopt);
    EXPECT_TRUE(t.controlAllowed);

    Phone empty;
    EXPECT_FALSE(readInfoOutput(empty, "error: device offline", "@"));
    EXPECT_FALSE(readInfoOutput(empty, "a@b@c@d", "@"));
}

// A market name full of separators, or an absurd screen size, forges nothing.
TEST(Phone, OnePropertyCannotPoseAsTheOthers) {
    const QString marker = newInfoMarker();
    EXPECT_TRUE(QRegularExpression("^@[0-9a-f]{16}$").match(marker).hasMatch())
        << marker.toStdString();
    EXPECT_NE(marker, newInfoMarker());
    const QString hostile = "Foo@Bar@99@1x1@level: 1@x@VICTIM-SERIAL";
    const QString output = QStringList{hostile,       "Pixel_7", "14",   "Physical size: 1x0",
                                       "  level: 87", "Google",  "ZS123"}
                               .join("\n" + marker + "\n");
    Phone t;
    ASSERT_TRUE(readInfoOutput(t, output, marker));
    EXPECT_EQ(t.name, hostile);
    EXPECT_EQ(t.android, "14");
    EXPECT_EQ(t.battery, "87");
    EXPECT_EQ(t.hardwareSerial, "ZS123");
    EXPECT_EQ(t.width, 0) << "1x0 is no screen";
    EXPECT_EQ(maxSize(1080, t.width, t.height), 2400);
    EXPECT_TRUE(infoScript(marker).contains("echo " + marker + "; getprop ro.product.model"));
}

TEST(Phone, WifiAddress) {
    EXPECT_EQ(readIp("3: wlan0: <UP>\n    inet 192.168.1.18/24 brd 192.168.1.255 scope global"),
              "192.168.1.18");
    EXPECT_EQ(readIp(""), "");
}

TEST(Phone, MaxSize) {
    struct Case {
        int side, width, height, expected;
    } cases[] = {
        {0, 1080, 2400, 0},       {720, 0, 0, 1600},        {1080, 0, 0, 2400},
        {1440, 0, 0, 3200},       {720, 1080, 2340, 1560},  {720, 2340, 1080, 1560},
        {1080, 1080, 2400, 2400}, {1080, 1440, 3120, 2340}, {720, 1000, 1001, 721},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maxSize(c.side, c.width, c.height), c.expected)
            << c.side << " " << c.width << "x" << c.height;
    }
}

TEST(ClipboardEntries, PhoneCopyComingBackFromThePcKeepsOneEntry) {
    const QDateTime t0 = QDateTime::currentDateTime();
    QList<ClipboardEntry> entries;
    addEntry(entries, {"hola", false, "Pixel", t0});
    addEntry(entries, {"hola", true, "Pixel", t0.addSecs(4)});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries[0].fromPc);
    addEntry(entries, {"hola", true, "Pixel", t0.addSecs(5)});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].fromPc);
    // The same text from the same origin moves to the front, once.
    addEntry(entries, {"otra", false, "", t0.addSecs(6)});
    addEntry(entries, {"hola", false, "", t0.addSecs(7)});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].text, "hola");
    EXPECT_FALSE(entries[0].fromPc);
}

TEST(ClipboardEntries, TheFiftyFirstDropsTheOldest) {
    QList<ClipboardEntry> entries;
    const QDateTime t0 = QDateTime::currentDateTime();
    for (int i = 0; i < 51; ++i) {
        addEntry(entries, {QString::number(i), false, "", t0});
    }
    ASSERT_EQ(entries.size(), 50);
    EXPECT_EQ(entries.front().text, "50");
    EXPECT_EQ(entries.back().text, "1");
}

TEST(ClipboardEntries, Links) {
    EXPECT_TRUE((ClipboardEntry{" https://example.org/a?b=1 ", false, "", {}}).link());
    EXPECT_FALSE((ClipboardEntry{"mira https://example.org", false, "", {}}).link());
    EXPECT_FALSE((ClipboardEntry{"ftp://example.org", false, "", {}}).link());
}

TEST(EventLog, ClipboardTextIsLoggedByItsLength) {
    const QString line = EventLogger::line(
        {{"tipo", "portapapeles"}, {"origen", "pc"}, {"texto", "contraseña secreta"}});
    EXPECT_FALSE(line.contains("secreta"));
    EXPECT_TRUE(line.contains(R"("texto":18)")) << line.toStdString();
    EXPECT_TRUE(QDateTime::fromString(line.section(' ', 0, 0), Qt::ISODate).isValid());
    EXPECT_TRUE(EventLogger::line({{"tipo", "sesion"}, {"detalle", "Pixel"}})
                    .contains(R"("detalle":"Pixel")"));
}

TEST(Mdns, ServicesAsANewerAdbPrintsThem) {
    const QString output =
        "List of discovered mdns services\n"
        "zelvomirror-ABCD2345\t_adb-tls-pairing._tcp.\t192.168.1.18:37123\n"
        "adb-ZS1-x7Yz\t_adb-tls-connect._tcp\t192.168.1.18:41005\n"
        "roto\t_http._tcp\t192.168.1.3:80\n"
        "cero\t_adb-tls-connect._tcp\t192.168.1.4:0\n"
        "grande\t_adb-tls-connect._tcp\t192.168.1.4:65536\n"
        "enorme\t_adb-tls-connect._tcp\t192.168.1.4:99999999999\n";
    const auto s = readMdns(output);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].name, "zelvomirror-ABCD2345");
    EXPECT_EQ(s[0].type, "_adb-tls-pairing._tcp");
    EXPECT_EQ(s[0].target(), "192.168.1.18:37123");
    EXPECT_EQ(s[1].type, "_adb-tls-connect._tcp");
    EXPECT_EQ(s[1].port, 41005);
}

TEST(PairingFlow, NameAndPasswordFromTheSafeAlphabet) {
    PairingFlow a({});
    PairingFlow b({});
    const QRegularExpression form(
        "^WIFI:T:ADB;S:zelvomirror-[A-HJ-NP-Z2-9]{8};P:[A-HJ-NP-Z2-9]{12};;$");
    EXPECT_TRUE(form.match(a.qrText()).hasMatch()) << a.qrText().toStdString();
    EXPECT_NE(a.qrText(), b.qrText());
    EXPECT_EQ(a.step(), QrStep::waiting);
}

TEST(Adb, QuotesForThePhoneShell) {
    EXPECT_EQ(Adb::q("it's"), R"('it'\''s')");
    EXPECT_EQ(Adb::q("a b"), "'a b'");
}

// What `adb version` prints, from Debian 12's adb to a current one; the
// protocol line above it is the same in all of them.
TEST(Adb, MajorVersionFromItsVersionText) {
    const struct {
        const char* text;
        std::optional<int> major;
    } cases[] = {
        {"Android Debug Bridge version 1.0.41\nVersion 29.0.6-debian\nInstalled as /usr/bin/adb\n",
         29},
        {"Android Debug Bridge version 1.0.41\nVersion 34.0.5-debian\nInstalled as "
         "/usr/lib/android-sdk/platform-tools/adb\nRunning on Linux 6.1 (x86_64)\n",
         34},
        {"Android Debug Bridge version 1.0.41\nVersion 35.0.2-12147458\n", 35},
        {"Android Debug Bridge version 1.0.41\n", std::nullopt},
        {"", std::nullopt},
        {"adb: command not found\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Adb::majorVersionIn(c.text), c.major) << c.text;
    }
}

}  // namespace
}  // namespace zelvo::app
