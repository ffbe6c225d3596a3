// The simulator as the real adb server and client see it: attaching,
// authorization, connection modes, shell status codes and the control interface.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <regex>

#include "core/platform/socket.h"
#include "tests/support/phone_sim.h"

namespace zelvo::test {
namespace {

using Kind = PhoneSim::Options::Kind;

PhoneSim::Options options(Kind kind, bool unauthorized = false, bool wifi = false) {
    PhoneSim::Options o;
    o.kind = kind;
    o.unauthorized = unauthorized;
    o.wifi = wifi;
    return o;
}

PhoneSim::Options twin(Kind kind) {
    PhoneSim::Options o = options(kind);
    o.serial = "TWIN42";
    o.model = "Twin_Model";
    return o;
}

// The `adb devices -l` line of a serial.
std::string listing(const IsolatedAdbServer& adb, const std::string& serial) {
    const std::string all = adb.adb("devices -l").output;
    const auto at = all.find(serial + " ");
    return at == std::string::npos ? "" : all.substr(at, all.find('\n', at) - at);
}

TEST(PhoneSimAttach, CableAndNetworkTwinsWithOneSerial) {
    IsolatedAdbServer adb;
    PhoneSim cable(adb, twin(Kind::Emulator));
    PhoneSim network(adb, twin(Kind::Listen));
    ASSERT_TRUE(cable.start());
    ASSERT_TRUE(network.start());

    EXPECT_TRUE(std::regex_match(cable.serial(), std::regex("emulator-\\d+")));
    EXPECT_EQ(cable.serial(), "emulator-" + std::to_string(cable.port() - 1));
    EXPECT_EQ(network.serial(), "127.0.0.1:" + std::to_string(network.port()));
    for (auto* phone : {&cable, &network}) {
        const std::string line = listing(adb, phone->serial());
        EXPECT_TRUE(std::regex_search(line, std::regex("^\\S+\\s+device .*model:Twin_Model")))
            << line;
        EXPECT_EQ(phone->shell("getprop ro.serialno").output, "TWIN42\n");
    }
}

TEST(PhoneSimAttach, UnauthorizedUntilApproved) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb, options(Kind::Emulator, true));
    ASSERT_TRUE(phone.start());
    EXPECT_EQ(phone.adbState(), "unauthorized");
    EXPECT_NE(phone.shell("true").exitCode, 0);
    ASSERT_TRUE(phone.command("approve"));
    EXPECT_TRUE(phone.waitForAdbState("device"));
    EXPECT_EQ(phone.shell("getprop ro.product.model").output, "Pixel_Sim\n");
}

TEST(PhoneSimAttach, ShellStatusReachesTheClient) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    struct Case {
        std::string script;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"getprop ro.serialno", "ZSIM0001\n", 0},
        {"false", "", 1},
        {"echo out; echo err >&2; exit 42", "out\nerr\n", 42},
        {"frobnicate", "sh: frobnicate: not found\n", 127},
        {"cat /sdcard/missing", "cat: /sdcard/missing: No such file or directory\n", 1},
    };
    for (const auto& c : cases) {
        const auto r = phone.shell(c.script);
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.exitCode, c.status) << c.script;
    }
}

TEST(PhoneSimAttach, TcpipGivesAWifiTwinAndUsbStopsIt) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb, options(Kind::Emulator, false, true));
    ASSERT_TRUE(phone.start());
    const std::string wifi = phone.wifiIp() + ":5555";
    EXPECT_NE(phone.shell("ip -f inet addr show wlan0")
                  .output.find("\n    inet " + phone.wifiIp() + "/24 "),
              std::string::npos);

    EXPECT_EQ(phone.adb("tcpip 5555").output, "restarting in TCP mode port: 5555\n");
    ASSERT_TRUE(waitUntil([&] {
        return adb.adb("connect " + wifi).output.find("connected to " + wifi) != std::string::npos;
    }));
    const auto twin = adb.adb("-s " + wifi + " shell getprop ro.serialno");
    EXPECT_EQ(twin.output, "ZSIM0001\n");

    EXPECT_EQ(phone.adb("usb").output, "restarting in USB mode\n");
    EXPECT_TRUE(
        waitUntil([&] { return listing(adb, wifi).find(" device ") == std::string::npos; }));
    EXPECT_FALSE(platform::connectLoopback(5555));  // nothing leaked onto 127.0.0.1
    EXPECT_EQ(phone.adbState(), "device");
}

TEST(PhoneSimAttach, UnplugDropsAndPlugReturns) {
    IsolatedAdbServer adb;
    for (const Kind kind : {Kind::Emulator, Kind::Listen}) {
        PhoneSim phone(adb, options(kind));
        ASSERT_TRUE(phone.start());
        ASSERT_TRUE(phone.command("unplug"));
        EXPECT_TRUE(waitUntil([&] { return phone.adbState() != "device"; })) << phone.serial();
        EXPECT_NE(phone.shell("true").exitCode, 0);
        ASSERT_TRUE(phone.command("plug"));
        EXPECT_TRUE(phone.waitForAdbState("device", std::chrono::seconds(20))) << phone.serial();
        EXPECT_EQ(phone.shell("true").exitCode, 0);
    }
}

TEST(PhoneSimAttach, ControlLogsRequestsAndRefusesUnknownCommands) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const auto before = phone.control({{"cmd", "events"}, {"since", 0}}).value("last").toInteger();
    phone.shell("getprop ro.serialno");
    bool seen = false;
    for (const auto& e : phone.events(before)) {
        const auto event = e.toObject();
        EXPECT_GT(event.value("seq").toInteger(), before);
        seen = seen ||
               event.value("service").toString() == "shell,v2,TERM=xterm,raw:getprop ro.serialno";
    }
    EXPECT_TRUE(seen);
    const auto reply = phone.control({{"cmd", "levitate"}});
    EXPECT_FALSE(reply.value("ok").toBool());
    EXPECT_EQ(reply.value("error").toString(), "unknown command: levitate");
    EXPECT_FALSE(phone.command("storage-full"));  // needs "on"
    EXPECT_EQ(phone.state().value("properties").toObject().value("ro.serialno").toString(),
              "ZSIM0001");
}

TEST(PhoneSimAttach, GarbageFromAHostLeavesThePhoneWorking) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb, options(Kind::Listen));
    ASSERT_TRUE(phone.start());
    for (const std::string& bytes : {std::string("GET / HTTP/1.0\r\n\r\n"), std::string(24, '\0'),
                                     std::string("CNXN\x01\0\0\x01", 8)}) {
        auto fd = platform::connectLoopback(phone.port());
        ASSERT_TRUE(fd);
        platform::sendAll(fd.get(), bytes);
        ::shutdown(fd.get(), SHUT_WR);
        char byte;
        EXPECT_FALSE(platform::recvExact(fd.get(), &byte, 1));  // closed, no answer
    }
    EXPECT_EQ(phone.shell("getprop ro.serialno").output, "ZSIM0001\n");
}

}  // namespace
}  // namespace zelvo::test
