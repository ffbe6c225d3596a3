#include "app/services/pairing_flow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/services/adb.h"
#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::rotate;
using test::waitFor;

// Pairing against the stand-in adb beside this test program, with a network
// phone simulator that the real adb server connects to at the end.
class PairingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("ZELVO_ADB_STAND_IN", QFile::encodeName(dir.path()));
        write("guid", "adb-ZSIM0001-x7Yz");
        zelvo::test::PhoneSim::Options o;
        o.kind = zelvo::test::PhoneSim::Options::Kind::Listen;
        sim = std::make_unique<zelvo::test::PhoneSim>(adb, o);
        ASSERT_TRUE(sim->start());
        phoneTarget = QString::fromStdString(sim->serial());
    }

    void write(const QString& name, const QString& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    }

    QString calls() const {
        QFile f(dir.filePath("calls"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void disconnectPhone() {
        sim->adb("disconnect");  // the real adb forgets the network phone
        adb.adb("disconnect " + sim->serial());
        ASSERT_TRUE(waitFor([&] { return sim->adbState().empty(); }));
    }

    // The services the phone announces: the pairing one under `name`, and
    // the connect one that leads to the simulator.
    void announce(const QString& name) {
        write("mdns", name + "\t_adb-tls-pairing._tcp.\t127.0.0.1:37123\n" +
                          "adb-ZSIM0001-x7Yz\t_adb-tls-connect._tcp.\t" + phoneTarget + "\n");
    }

    std::unique_ptr<PairingFlow> create() {
        auto e = std::make_unique<PairingFlow>([this] { steps << pairing->step(); });
        return e;
    }

    QTemporaryDir dir;
    zelvo::test::IsolatedAdbServer adb;
    std::unique_ptr<zelvo::test::PhoneSim> sim;
    QString phoneTarget;
    QList<QrStep> steps;
    std::unique_ptr<PairingFlow> pairing;
};

TEST_F(PairingTest, QrCodePairsThenConnects) {
    disconnectPhone();
    pairing = create();
    const QString qr = pairing->qrText();
    const QString key = qr.section(";P:", 1).chopped(2);
    write("code", key);
    pairing->start();
    rotate(std::chrono::milliseconds(1500));
    EXPECT_TRUE(steps.isEmpty());  // nothing announced yet
    announce(pairing->name());
    ASSERT_TRUE(waitFor([&] { return pairing->step() == QrStep::ready; }, std::chrono::seconds(20)))
        << pairing->error().toStdString();
    EXPECT_EQ(steps, (QList<QrStep>{QrStep::pairing, QrStep::connecting, QrStep::ready}));
    EXPECT_EQ(sim->adbState(), "device");
    const QString done = calls();
    EXPECT_TRUE(done.contains("pair 127.0.0.1:37123\n"));
    EXPECT_TRUE(done.contains("connect " + phoneTarget + "\n"));
    EXPECT_FALSE(done.contains(key));
    rotate(std::chrono::milliseconds(1200));
    EXPECT_EQ(done.count("pair "), calls().count("pair "));  // the watch stopped
}

TEST_F(PairingTest, WrongCodeFromTheQrWatchIsAPairingError) {
    pairing = create();
    write("code", "OTHERCODE");
    announce(pairing->name());
    pairing->start();
    ASSERT_TRUE(waitFor([&] { return pairing->step() == QrStep::error; }));
    EXPECT_EQ(pairing->error(),
              "No se pudo vincular. Revisa que el PC y el teléfono estén en la misma red Wi-Fi.");
}

TEST_F(PairingTest, CodeFormChecksItsInputsBeforeRunningAnything) {
    pairing = create();
    struct Case {
        const char* address;
        const char* code;
        const char* error;
    } cases[] = {
        {"192.168.1.18", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"192.168.1.18:5", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"fe80::1:37123", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"192.168.1.18:37123", "12345", "El código tiene 6 números."},
        {"192.168.1.18:37123", "12345a", "El código tiene 6 números."},
    };
    for (const Case& c : cases) {
        pairing->withCode(c.address, c.code);
        EXPECT_EQ(pairing->step(), QrStep::error) << c.address;
        EXPECT_EQ(pairing->error(), c.error) << c.address << " " << c.code;
    }
    EXPECT_FALSE(calls().contains("pair"));
}

TEST_F(PairingTest, TypedCodeIsTrimmedAndThePhoneThatConnectedByItselfEndsIt) {
    // The simulator stays connected: the "devices" check finds it on the
    // pairing host and no "connect" is needed.
    write("code", "654321");
    write("guid", "adb-OTRO-1");
    pairing = create();
    pairing->withCode(" 127.0.0.1:37123 ", " 654321 ");
    ASSERT_TRUE(
        waitFor([&] { return pairing->step() == QrStep::ready; }, std::chrono::seconds(20)));
    EXPECT_TRUE(calls().contains("pair 127.0.0.1:37123\n"));
    EXPECT_FALSE(calls().contains("\nconnect "));
}

TEST_F(PairingTest, ClosingWhilePairRunsGivesNoStepChange) {
    write("code", "654321");
    write("delay", "2");
    pairing = create();
    pairing->withCode("127.0.0.1:37123", "654321");
    ASSERT_EQ(pairing->step(), QrStep::pairing);
    steps.clear();
    pairing->close();
    rotate(std::chrono::milliseconds(3000));
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(pairing->step(), QrStep::pairing);
    EXPECT_FALSE(calls().contains("devices"));
}

// adb and any adb server it starts get stdin, stdout and stderr only, never
// a descriptor this program happened to hold or inherit.
TEST_F(PairingTest, AdbChildrenInheritNoDescriptors) {
    const int extra = ::dup(0);  // no close-on-exec, like an inherited descriptor
    ASSERT_GT(extra, 2);
    Adb::RunResult r;
    const QStringList args{"list-fds"};
    auto listFds = [&]() -> QCoro::Task<> {
        r = co_await Adb::run(args, std::chrono::seconds(10));
    };
    listFds();
    ASSERT_TRUE(waitFor([&] { return r.finished; }));
    ::close(extra);
    EXPECT_EQ(r.output, "0 1 2 255 ");
}

}  // namespace
}  // namespace zelvo::app
