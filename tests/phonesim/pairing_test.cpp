// Wireless debugging on the simulator, by the real adb client and server:
// pairing with the code it shows or a scanned QR code's password, wrong
// secrets, turning it off, and connecting over TLS once paired.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "tests/support/phone_sim.h"

namespace zelvo::test {
namespace {

std::string pairingAddress(const QJsonObject& reply) {
    return "127.0.0.1:" + std::to_string(reply.value("port").toInt());
}

// What the phone logged of its pairings since `since`: "paired" or the reason.
std::vector<std::string> pairingOutcomes(PhoneSim& phone, int64_t since) {
    std::vector<std::string> out;
    for (const auto& value : phone.events(since)) {
        const QJsonObject e = value.toObject();
        if (e.value("type") != "pairing")
            continue;
        if (e.value("paired").toBool())
            out.push_back("paired");
        else if (e.contains("error"))
            out.push_back(e.value("error").toString().toStdString());
    }
    return out;
}

// A different six digits: the last one moved on by one.
std::string otherCode(std::string code) {
    code.back() = static_cast<char>('0' + (code.back() - '0' + 1) % 10);
    return code;
}

TEST(PhoneSimPairing, TheShownCodePairsAndAnotherDoesNot) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const QJsonObject shown = phone.control({{"cmd", "pairing-code"}});
    ASSERT_TRUE(shown.value("ok").toBool()) << shown.value("error").toString().toStdString();
    const std::string code = shown.value("code").toString().toStdString();
    ASSERT_EQ(code.size(), 6u);
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    const std::string address = pairingAddress(shown);

    const CommandResult wrong = adb.adb("pair " + address + " " + otherCode(code));
    EXPECT_EQ(wrong.output.find("Successfully paired"), std::string::npos) << wrong.output;
    EXPECT_NE(wrong.exitCode, 0);
    const CommandResult right = adb.adb("pair " + address + " " + code);
    EXPECT_EQ(right.exitCode, 0) << right.output;
    EXPECT_NE(right.output.find("Successfully paired to " + address + " [guid=adb-ZSIM0001-zsim]"),
              std::string::npos)
        << right.output;
    EXPECT_TRUE(waitUntil([&] {
        return pairingOutcomes(phone, 0) ==
               std::vector<std::string>{"wrong pairing code", "paired"};
    }));
}

TEST(PhoneSimPairing, AScannedQrCodePairsWithItsPassword) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const QJsonObject scanned = phone.control(
        {{"cmd", "scan-qr"}, {"text", "WIFI:T:ADB;S:zelvomirror-K7Q2;P:H8W3MZ4PRT2A;;"}});
    ASSERT_TRUE(scanned.value("ok").toBool()) << scanned.value("error").toString().toStdString();
    EXPECT_EQ(scanned.value("name").toString(), "zelvomirror-K7Q2");

    const CommandResult paired = adb.adb("pair " + pairingAddress(scanned) + " H8W3MZ4PRT2A");
    EXPECT_EQ(paired.exitCode, 0) << paired.output;
    EXPECT_NE(paired.output.find("Successfully paired"), std::string::npos) << paired.output;
}

TEST(PhoneSimPairing, WhatIsNoWirelessDebuggingQrCodeOpensNothing) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    for (const char* text : {"", "WIFI:T:WPA;S:home;P:secret;;", "WIFI:T:ADB;S:name;;",
                             "WIFI:T:ADB;P:secret;;", "WIFI:T:ADB;S:name;P:secret"}) {
        const QJsonObject reply = phone.control({{"cmd", "scan-qr"}, {"text", text}});
        EXPECT_FALSE(reply.value("ok").toBool()) << text;
        EXPECT_EQ(reply.value("error").toString(), "not a wireless-debugging QR code") << text;
    }
}

TEST(PhoneSimPairing, TurnedOffTheCodeNoLongerPairs) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const QJsonObject shown = phone.control({{"cmd", "pairing-code"}});
    ASSERT_TRUE(shown.value("ok").toBool());
    ASSERT_TRUE(phone.command("wireless-debugging", {{"on", false}}));

    const CommandResult late = adb.adb("pair " + pairingAddress(shown) + " " +
                                       shown.value("code").toString().toStdString());
    EXPECT_NE(late.exitCode, 0);
    EXPECT_EQ(late.output.find("Successfully paired"), std::string::npos) << late.output;
    EXPECT_TRUE(pairingOutcomes(phone, 0).empty());
}

std::string connectAddress(const QJsonObject& reply) {
    return "127.0.0.1:" + std::to_string(reply.value("connectPort").toInt());
}

// Pairs this test's adb with the phone; the pairing-code reply.
QJsonObject pairWith(const IsolatedAdbServer& adb, PhoneSim& phone) {
    const QJsonObject shown = phone.control({{"cmd", "pairing-code"}});
    const CommandResult r = adb.adb("pair " + pairingAddress(shown) + " " +
                                    shown.value("code").toString().toStdString());
    EXPECT_NE(r.output.find("Successfully paired"), std::string::npos) << r.output;
    return shown;
}

TEST(PhoneSimWirelessConnect, APairedComputerConnectsOverTlsAndRunsAShell) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const std::string address = connectAddress(pairWith(adb, phone));

    const CommandResult connected = adb.adb("connect " + address);
    EXPECT_NE(connected.output.find("connected to " + address), std::string::npos)
        << connected.output << QJsonDocument(phone.events()).toJson().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return adb.adb("-s " + address + " get-state").output == "device\n"; }));
    EXPECT_EQ(adb.adb("-s " + address + " shell echo ok").output, "ok\n");
    EXPECT_EQ(adb.adb("-s " + address + " shell getprop ro.serialno").output, "ZSIM0001\n");
}

TEST(PhoneSimWirelessConnect, AnUnpairedComputerIsRefused) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const QJsonObject on = phone.control({{"cmd", "wireless-debugging"}, {"on", true}});
    ASSERT_TRUE(on.value("ok").toBool());
    const std::string address = "127.0.0.1:" + std::to_string(on.value("port").toInt());

    const CommandResult refused = adb.adb("connect " + address);
    EXPECT_NE(refused.output.find("failed to connect"), std::string::npos) << refused.output;
    EXPECT_EQ(adb.adb("devices").output.find(address + "\tdevice"), std::string::npos);
    bool logged = false;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& e : phone.events())
            logged = logged || e.toObject().value("refused") == "not paired";
        return logged;
    }));
}

TEST(PhoneSimWirelessConnect, AfterTheConnectPortMovesOnlyTheNewOneConnects) {
    IsolatedAdbServer adb;
    PhoneSim phone(adb);
    ASSERT_TRUE(phone.start());
    const std::string before = connectAddress(pairWith(adb, phone));
    const QJsonObject moved = phone.control({{"cmd", "rotate-connect-port"}});
    ASSERT_TRUE(moved.value("ok").toBool());
    const std::string after = "127.0.0.1:" + std::to_string(moved.value("port").toInt());
    ASSERT_NE(after, before);

    EXPECT_EQ(adb.adb("connect " + before).output.find("connected to"), std::string::npos);
    const CommandResult connected = adb.adb("connect " + after);
    EXPECT_NE(connected.output.find("connected to " + after), std::string::npos)
        << connected.output << QJsonDocument(phone.events()).toJson().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return adb.adb("-s " + after + " get-state").output == "device\n"; }));
    EXPECT_EQ(adb.adb("-s " + after + " shell echo ok").output, "ok\n");
}

}  // namespace
}  // namespace zelvo::test
