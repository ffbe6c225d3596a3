#include "app/services/phones_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>

#include "app/services/adb.h"
#include "core/platform/socket.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using contract::SessionState;
using test::FakeCore;
using test::rotate;
using test::waitFor;

// The phones service over a fake native core. Tests that need phones start
// an isolated adb server, simulators, and let the fake core stream the real
// device list.
class PhonesServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { settings.load(dir.filePath("Zelvo Mirror/ajustes.json")); }

    void create() {
        phones = std::make_unique<PhonesService>(settings, core);
        ASSERT_TRUE(waitFor([&] { return fakeCore.listening(); }));
    }

    PhonePtr waitForPhone(const std::string& serial, const QString& state = "device") {
        PhonePtr t;
        waitFor([&] {
            t = phones->find(QString::fromStdString(serial));
            return t && t->state == state;
        });
        return t;
    }

    bool waitPrepared(const PhonePtr& t) {
        return waitFor([&] { return !t->hardwareSerial.isEmpty() && t->width > 0; });
    }

    // Finishes whatever flows are still running (the adb children they wait for).
    void TearDown() override {
        if (phones) {
            rotate(std::chrono::milliseconds(50));
        }
    }

    engine::MessengerHub hub;
    FakeCore fakeCore{hub.nativeSide()};
    ZelvoCore core{hub.uiSide()};
    QTemporaryDir dir;
    Settings settings;
    std::unique_ptr<PhonesService> phones;
};

class PhonesServiceWithAdb : public PhonesServiceTest {
  protected:
    void SetUp() override {
        PhonesServiceTest::SetUp();
        fakeCore.followAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

TEST_F(PhonesServiceWithAdb, NewPhoneIsReadAndOpensOnceWithTheSettings) {
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    create();
    const PhonePtr t = waitForPhone(sim.serial());
    ASSERT_TRUE(t);
    ASSERT_TRUE(waitFor([&] { return fakeCore.calls("abrir").size() == 1; }));
    EXPECT_EQ(t->title(), "Pixel Sim");
    EXPECT_EQ(t->android, "14");
    EXPECT_TRUE(t->battery.has_value());
    EXPECT_EQ(t->width, 1080);
    EXPECT_EQ(t->height, 2400);
    EXPECT_EQ(t->hardwareSerial, "ZSIM0001");
    EXPECT_FALSE(t->wifi());

    const QVariantMap a = fakeCore.calls("abrir")[0].args;
    EXPECT_EQ(a.value("serial").toString().toStdString(), sim.serial());
    EXPECT_EQ(a.value("maxSize"), 2400);
    EXPECT_EQ(a.value("fps"), 60);
    EXPECT_EQ(a.value("bitrate"), 8000000);
    EXPECT_EQ(a.value("titulo"), "Pixel Sim");
    for (const char* key : {"control", "portapapeles", "toques", "audio", "despierto", "encima"}) {
        EXPECT_EQ(a.value(key), true) << key;
    }
    EXPECT_EQ(a.value("apagar"), false);
    EXPECT_EQ(a.value("h265"), false);
    ASSERT_TRUE(waitFor([&] { return t->session == SessionState::connected; }));

    // Re-plugged after its window was closed: no second window by itself.
    fakeCore.session(t->serial, SessionState::closed);
    ASSERT_TRUE(sim.command("unplug"));
    ASSERT_TRUE(waitFor([&] { return phones->find(t->serial) == nullptr; }));
    ASSERT_TRUE(sim.command("plug"));
    const PhonePtr other = waitForPhone(sim.serial());
    ASSERT_TRUE(other && waitPrepared(other));
    rotate(std::chrono::milliseconds(300));
    EXPECT_EQ(fakeCore.calls("abrir").size(), 1u);
}

// A phone whose answer never ends costs the program at most the cap: adb is
// killed there and the call fails.
TEST_F(PhonesServiceWithAdb, EndlessAnswerIsCutAtTheCap) {
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.command("endless-answer", {{"on", true}}));
    std::optional<Adb::RunResult> r;
    const QStringList args{"-s", QString::fromStdString(sim.serial()), "shell",
                           "rm -f /data/local/tmp/x"};
    auto remove = [&]() -> QCoro::Task<> { r = co_await Adb::run(args, std::chrono::seconds(30)); };
    remove();
    ASSERT_TRUE(waitFor([&] { return r.has_value(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(r->tooLong);
    EXPECT_FALSE(r->finished);
    EXPECT_LE(r->output.size(), Adb::kOutputCap);
}

TEST_F(PhonesServiceWithAdb, UnauthorizedPhoneIsListedThenPreparedOnceApproved) {
    zelvo::test::PhoneSim::Options o;
    o.unauthorized = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    create();
    const PhonePtr t = waitForPhone(sim.serial(), "unauthorized");
    ASSERT_TRUE(t);
    rotate(std::chrono::milliseconds(300));
    EXPECT_FALSE(t->prepared);
    EXPECT_TRUE(t->hardwareSerial.isEmpty());
    ASSERT_EQ(phones->actual(), t);
    ASSERT_TRUE(sim.command("approve"));
    ASSERT_TRUE(waitFor([&] { return t->connected() && t->hardwareSerial == "ZSIM0001"; }));
    ASSERT_TRUE(waitFor([&] { return fakeCore.calls("abrir").size() == 1; }));
    rotate(std::chrono::milliseconds(300));
    EXPECT_EQ(fakeCore.calls("abrir").size(), 1u);
}

TEST_F(PhonesServiceWithAdb, AutoOpenIsOffWhenTheSettingSaysSo) {
    settings.openOnConnect = false;
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    create();
    const PhonePtr t = waitForPhone(sim.serial());
    ASSERT_TRUE(t && waitPrepared(t));
    rotate(std::chrono::milliseconds(300));
    EXPECT_TRUE(fakeCore.calls("abrir").empty());
}

// One phone on a cable-like serial and on its network serial, same serial number.
TEST_F(PhonesServiceWithAdb, TwinsShowOnceRankedOpenThenDeviceThenUsb) {
    settings.openOnConnect = false;
    zelvo::test::PhoneSim usb(adb);
    zelvo::test::PhoneSim::Options o;
    o.kind = zelvo::test::PhoneSim::Options::Kind::Listen;
    zelvo::test::PhoneSim network(adb, o);
    ASSERT_TRUE(usb.start());
    ASSERT_TRUE(network.start());
    create();
    const PhonePtr a = waitForPhone(usb.serial());
    const PhonePtr b = waitForPhone(network.serial());
    ASSERT_TRUE(a && b && waitPrepared(a) && waitPrepared(b));
    EXPECT_TRUE(b->wifi());

    ASSERT_EQ(phones->visiblePhones(), std::vector<PhonePtr>{a});  // both "device": USB wins
    fakeCore.session(b->serial, SessionState::connecting);         // the open one wins
    ASSERT_TRUE(waitFor([&] { return b->isOpen(); }));
    EXPECT_EQ(phones->visiblePhones(), std::vector<PhonePtr>{b});
    EXPECT_EQ(phones->connectedPhones(), std::vector<PhonePtr>{b});
    fakeCore.session(b->serial, SessionState::closed);
    ASSERT_TRUE(waitFor([&] { return !b->isOpen(); }));
    // The cable pulled: the Wi-Fi one, still "device", is the one shown.
    ASSERT_TRUE(usb.command("unplug"));
    ASSERT_TRUE(waitFor([&] { return phones->find(a->serial) == nullptr; }));
    EXPECT_EQ(phones->visiblePhones(), std::vector<PhonePtr>{b});
    EXPECT_EQ(phones->actual(), b);
}

TEST_F(PhonesServiceWithAdb, SwitchToWifiEndToEndThenHandOverWhenTheCableIsPulled) {
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    create();
    const PhonePtr usb = waitForPhone(sim.serial());
    ASSERT_TRUE(usb && waitPrepared(usb));
    ASSERT_TRUE(
        waitFor([&] { return usb->session == SessionState::connected; }));  // opened by itself

    std::optional<std::optional<QString>> message;
    auto task = [&]() -> QCoro::Task<> { message = co_await phones->enableWifi(usb); };
    task();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*message, std::nullopt);
    const QString networkSerial = QString::fromStdString(sim.wifiIp()) + ":5555";
    EXPECT_EQ(settings.wifi.value("ZSIM0001").ip.toStdString(), sim.wifiIp());
    EXPECT_EQ(settings.wifi.value("ZSIM0001").name, "Pixel Sim");
    Settings saved;
    saved.load(settings.file());
    EXPECT_EQ(saved.wifi, settings.wifi);

    const PhonePtr network = waitForPhone(networkSerial.toStdString());
    ASSERT_TRUE(network && waitPrepared(network));
    EXPECT_EQ(phones->visiblePhones(), std::vector<PhonePtr>{usb});  // the open one
    fakeCore.forget();

    // The cable is pulled: 3 s later the USB mirror closes, then the twin opens.
    ASSERT_TRUE(sim.command("unplug"));
    ASSERT_TRUE(waitFor([&] { return usb->state == "desconectado"; }));
    rotate(std::chrono::milliseconds(2500));
    EXPECT_TRUE(fakeCore.calls("cerrar").empty());
    ASSERT_TRUE(waitFor([&] { return !fakeCore.calls("cerrar").empty(); }));
    EXPECT_EQ(fakeCore.calls("cerrar")[0].args.value("serial"), usb->serial);
    ASSERT_TRUE(waitFor([&] { return !fakeCore.calls("abrir").empty(); }));
    EXPECT_EQ(fakeCore.calls("abrir")[0].args.value("serial"), networkSerial);
    ASSERT_TRUE(waitFor([&] { return network->session == SessionState::connected; }));
    EXPECT_EQ(phones->visiblePhones(), std::vector<PhonePtr>{network});
}

TEST_F(PhonesServiceWithAdb, SwitchToWifiRefusals) {
    settings.openOnConnect = false;
    zelvo::test::PhoneSim sim(adb);  // no Wi-Fi address
    ASSERT_TRUE(sim.start());
    create();
    const PhonePtr t = waitForPhone(sim.serial());
    ASSERT_TRUE(t);
    std::optional<std::optional<QString>> message;
    auto ask = [&]() -> QCoro::Task<> { message = co_await phones->enableWifi(t); };

    t->hardwareSerial.clear();
    ask();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }));
    EXPECT_EQ(*message, "Espera un momento a que el teléfono termine de conectarse.");

    ASSERT_TRUE(waitPrepared(t));
    t->recording = true;
    message.reset();
    ask();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }));
    EXPECT_EQ(*message, "Detén la grabación primero.");

    t->recording = false;
    message.reset();
    ask();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }));
    EXPECT_EQ(*message, "El teléfono no está en una red Wi-Fi. Conéctalo a la misma red del PC.");
    EXPECT_TRUE(settings.wifi.isEmpty());
}

// A remembered Wi-Fi phone that could not be reached at start is looked for
// again on every tick of the clock.
TEST_F(PhonesServiceWithAdb, RememberedWifiPhoneIsFoundOnALaterTick) {
    settings.openOnConnect = false;
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    settings.wifi.insert("ZSIM0001", {QString::fromStdString(sim.wifiIp()), "Pixel Sim"});
    const std::string networkSerial = sim.wifiIp() + ":5555";
    create();
    phones->setTickInterval(std::chrono::milliseconds(300));
    const PhonePtr usb = waitForPhone(sim.serial());
    ASSERT_TRUE(usb && waitPrepared(usb));

    // Wi-Fi debugging comes on, then the cable goes: only the clock finds it.
    rotate(std::chrono::seconds(1));  // its own try for the twin, made while preparing, is over
    ASSERT_EQ(sim.adb("tcpip 5555").exitCode, 0);
    ASSERT_TRUE(sim.command("unplug"));
    const PhonePtr network = waitForPhone(networkSerial);
    ASSERT_TRUE(network && waitPrepared(network));
    EXPECT_EQ(network->hardwareSerial, "ZSIM0001");
}

// The reconnection pass tries the remembered phones in their stored order:
// listeners on two loopback addresses take adb's connection, note it and
// drop it at once.
TEST_F(PhonesServiceWithAdb, ReconnectionPassTriesRememberedPhonesInStoredOrder) {
    const QString network = "127.78." + QString::number(::getpid() % 250) + ".";
    const QString firstIp = network + "20";
    const QString secondIp = network + "10";
    QStringList tried;
    std::vector<std::unique_ptr<QTcpServer>> listeners;
    for (const QString& ip : {firstIp, secondIp}) {
        auto listener = std::make_unique<QTcpServer>();
        ASSERT_TRUE(listener->listen(QHostAddress(ip), 5555)) << ip.toStdString();
        QTcpServer* o = listener.get();
        QObject::connect(o, &QTcpServer::newConnection, o, [o, ip, &tried] {
            while (QTcpSocket* connection = o->nextPendingConnection()) {
                if (!tried.contains(ip)) {
                    tried << ip;
                }
                connection->abort();
                connection->deleteLater();
            }
        });
        listeners.push_back(std::move(listener));
    }
    settings.read(QString(R"({"wifi": {"ZS9": {"ip": "%1", "nombre": "Primero"},
                                       "AB1": {"ip": "%2", "nombre": "Segundo"}}})")
                      .arg(firstIp, secondIp)
                      .toUtf8());
    create();
    phones->searchAgain();
    ASSERT_TRUE(waitFor([&] { return tried.size() == 2; }, std::chrono::seconds(40)));
    EXPECT_EQ(tried, (QStringList{firstIp, secondIp}));
}

// The phone reports a Wi-Fi address the PC cannot reach (its port is taken by
// a socket that never listens): after the tries, the phone goes back to USB
// mode and nothing is remembered.
TEST_F(PhonesServiceWithAdb, SwitchToWifiUnreachableGoesBackToUsb) {
    settings.openOnConnect = false;
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    const platform::UniqueFd busy = platform::tcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(5555);
    ASSERT_EQ(inet_pton(AF_INET, sim.wifiIp().c_str(), &address.sin_addr), 1);
    ASSERT_EQ(bind(busy.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    create();
    const PhonePtr t = waitForPhone(sim.serial());
    ASSERT_TRUE(t && waitPrepared(t));

    std::optional<std::optional<QString>> message;
    auto ask = [&]() -> QCoro::Task<> { message = co_await phones->enableWifi(t); };
    ask();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*message,
              "El PC no pudo llegar al teléfono. Revisa que estén en la misma red y que "
              "el router no los aísle.");
    EXPECT_TRUE(settings.wifi.isEmpty());
    QStringList services;
    for (const QJsonValue& e : sim.events()) {
        if (e["type"] == "service") {
            services << e["service"].toString();
        }
    }
    EXPECT_TRUE(services.contains("tcpip:5555")) << services.join(", ").toStdString();
    EXPECT_EQ(services.last(), "usb:");
}

// Rules that need no real phone: the fake core lists made-up serials.
TEST_F(PhonesServiceTest, CommonSettingsAndTrayArePushedAtStart) {
    settings.startAtLogin = true;
    settings.mkv = true;
    create();
    phones->start();
    ASSERT_TRUE(waitFor([&] { return !fakeCore.calls("bandeja").empty(); }));
    const QVariantMap a = fakeCore.calls("ajustes")[0].args;
    EXPECT_EQ(a.value("mkv"), true);
    EXPECT_EQ(a.value("atajos").toList().size(), 5);
    EXPECT_EQ(phones->recordingsFolder(), "/tmp/videos");
    EXPECT_EQ(fakeCore.calls("bandeja")[0].args.value("activo"), true);
    EXPECT_EQ(fakeCore.calls("bandeja")[0].args.value("registrar"), true);
}

TEST_F(PhonesServiceTest, QualityChangeReopensMirrorsButNotARecordingOne) {
    settings.openOnConnect = false;
    create();
    fakeCore.devices({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 2; }));
    const PhonePtr one = phones->find("falso-1");
    const PhonePtr two = phones->find("falso-2");
    phones->open(one);
    phones->open(two);
    ASSERT_TRUE(waitFor([&] {
        return one->session == SessionState::connected && two->session == SessionState::connected;
    }));
    fakeCore.send(contract::RecordingEvent{"falso-2", contract::RecordingState::preparing, ""});
    ASSERT_TRUE(waitFor([&] { return two->recording; }));
    fakeCore.forget();

    phones->setQuality(Quality::balanced);  // already current: nothing
    rotate(std::chrono::milliseconds(100));
    EXPECT_TRUE(fakeCore.all().empty());

    phones->setQuality(Quality::smooth);
    ASSERT_TRUE(waitFor([&] { return fakeCore.calls("abrir").size() == 1; }));
    EXPECT_EQ(fakeCore.calls("cerrar").size(), 1u);
    EXPECT_EQ(fakeCore.calls("abrir")[0].args.value("serial"), "falso-1");
    EXPECT_EQ(fakeCore.calls("abrir")[0].args.value("maxSize"), 1600);  // 720 · 20 / 9
    EXPECT_EQ(fakeCore.calls("abrir")[0].args.value("bitrate"), 5000000);
    ASSERT_EQ(fakeCore.calls("aviso").size(), 1u);
    EXPECT_EQ(fakeCore.calls("aviso")[0].args.value("texto"),
              "El cambio se aplica al terminar la grabación");
    Settings saved;
    saved.load(settings.file());
    EXPECT_EQ(saved.quality(), Quality::smooth);

    // The recording ends: that window comes back with the new settings.
    fakeCore.send(contract::RecordingEvent{"falso-2", contract::RecordingState::finished, ""});
    ASSERT_TRUE(waitFor([&] { return fakeCore.calls("abrir").size() == 2; }));
    EXPECT_EQ(fakeCore.calls("abrir")[1].args.value("serial"), "falso-2");
}

TEST_F(PhonesServiceTest, LiveOptionsGoToEveryOpenSession) {
    create();
    fakeCore.devices({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 2; }));
    phones->open(phones->find("falso-1"));
    ASSERT_TRUE(waitFor([&] { return phones->find("falso-1")->isOpen(); }));
    fakeCore.forget();
    OptionsChange change;
    change.screenOff = true;
    change.clipboard = false;
    phones->options(change);
    ASSERT_TRUE(waitFor([&] { return fakeCore.calls("opciones").size() == 1; }));
    const QVariantMap a = fakeCore.calls("opciones")[0].args;
    EXPECT_EQ(a.value("serial"), "falso-1");
    EXPECT_EQ(a.value("apagar"), true);
    EXPECT_EQ(a.value("portapapeles"), false);
    EXPECT_EQ(a.value("control"), true);
    EXPECT_EQ(a.size(), 7);
    EXPECT_TRUE(settings.screenOff);
    EXPECT_FALSE(settings.clipboard);
}

TEST_F(PhonesServiceTest, FailedOpenSaysThePhoneIsNotReady) {
    create();
    fakeCore.devices({{"falso-1", "unauthorized", ""}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 1; }));
    const PhonePtr t = phones->phones()[0];
    phones->open(t);
    ASSERT_TRUE(waitFor([&] { return t->detail == "El teléfono no está listo"; }));
    EXPECT_FALSE(t->isOpen());
}

// Awaited calls of the bridge give their failure as a value the caller can
// tell apart, with its Spanish text in one table.
TEST_F(PhonesServiceTest, BridgeCallsGiveTheirFailureAsAValue) {
    create();
    fakeCore.devices({{"falso-1", "unauthorized", ""}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 1; }));
    contract::OpenMirrorRequest request;
    request.serial = "falso-1";
    std::optional<AppResult<void>> isOpen;
    std::optional<AppResult<QString>> folder;
    std::optional<AppResult<QString>> videos;
    auto ask = [&]() -> QCoro::Task<> {
        isOpen = co_await core.open(request);
        folder = co_await core.pickFolder();  // the test core answers null: not a text
        videos = co_await core.videosFolder();
    };
    ask();
    ASSERT_TRUE(waitFor([&] { return videos.has_value(); }));
    ASSERT_FALSE(isOpen->ok());
    EXPECT_EQ(isOpen->error(), AppFailure::phoneNotReady);
    EXPECT_EQ(failureText(isOpen->error()), "El teléfono no está listo");
    ASSERT_FALSE(folder->ok());
    EXPECT_EQ(folder->error(), AppFailure::invalidAnswer);
    ASSERT_TRUE(videos->ok());
    EXPECT_EQ(**videos, "/tmp/videos");
    for (const AppFailure f :
         {AppFailure::phoneNotReady, AppFailure::invalidAnswer, AppFailure::callFailed}) {
        EXPECT_FALSE(failureText(f).isEmpty());
    }
}

TEST_F(PhonesServiceTest, EmptyListMarksPhonesGoneAndKeepsOpenOnes) {
    create();
    fakeCore.devices({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 2; }));
    fakeCore.session("falso-2", SessionState::reconnecting, "");
    ASSERT_TRUE(waitFor([&] { return phones->find("falso-2")->isOpen(); }));
    fakeCore.devices({});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 1; }));
    EXPECT_EQ(phones->phones()[0]->state, "desconectado");
    fakeCore.session("falso-2", SessionState::closed);
    fakeCore.devices({});
    ASSERT_TRUE(waitFor([&] { return phones->phones().empty(); }));
}

TEST_F(PhonesServiceTest, SessionEventsDrivePendingRequestsAndReadouts) {
    settings.openOnConnect = false;
    create();
    fakeCore.autoSessions = false;
    fakeCore.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 1; }));
    const PhonePtr t = phones->phones()[0];
    EXPECT_EQ(t->title(), "Pixel 7");
    phones->record(t);
    phones->takeScreenshot(t);
    ASSERT_TRUE(waitFor([&] { return t->recordOnConnect && t->screenshotOnConnect; }));
    fakeCore.session("falso-1", SessionState::connected, "Pixel 7");
    ASSERT_TRUE(waitFor([&] { return !fakeCore.calls("grabar").empty(); }));
    ASSERT_TRUE(waitFor([&] { return !fakeCore.calls("capturar").empty(); }));
    EXPECT_EQ(fakeCore.calls("grabar")[0].args.value("activo"), true);
    fakeCore.send(contract::ReadoutEvent{contract::Readout::frameRate, "falso-1", 59.6});
    fakeCore.send(contract::ReadoutEvent{contract::Readout::latencyMs, "falso-1", 41.2});
    ASSERT_TRUE(waitFor([&] { return t->latency.has_value(); }));
    EXPECT_DOUBLE_EQ(*t->fps, 59.6);
    fakeCore.session("falso-1", SessionState::reconnecting, "Se perdió la conexión");
    ASSERT_TRUE(waitFor([&] { return !t->fps && !t->latency; }));
    EXPECT_EQ(t->detail, "Se perdió la conexión");

    int settingsRequests = 0;
    int show = 0;
    phones->onOpenSettings = [&] { ++settingsRequests; };
    phones->onShowApp = [&] { ++show; };
    fakeCore.send(contract::SettingsRequestEvent{"falso-1"});
    fakeCore.send(contract::ShowAppEvent{});
    fakeCore.send(contract::TouchesEvent{"falso-1", false});
    ASSERT_TRUE(waitFor([&] { return show == 1 && !settings.touches; }));
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_EQ(t->session, SessionState::reconnecting);  // a settings request is no session state
}

// The screens rebuild on what they show: a readout rounded to the same
// whole number, an event of an unknown phone or one that changes no record
// does not rebuild them.
TEST_F(PhonesServiceTest, ScreensRebuildOnlyForChangesTheyShow) {
    using contract::Readout;
    settings.openOnConnect = false;
    create();
    fakeCore.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return phones->phones().size() == 1; }));
    rotate(std::chrono::milliseconds(100));
    int rebuilds = 0;
    QObject::connect(phones.get(), &PhonesService::changed, [&] { ++rebuilds; });
    const struct {
        contract::Event event;
        int rebuilds;  // after it
    } steps[] = {
        {contract::ReadoutEvent{Readout::frameRate, "falso-1", 59.6}, 1},  // none -> 60
        {contract::ReadoutEvent{Readout::frameRate, "falso-1", 60.4}, 1},
        {contract::ReadoutEvent{Readout::latencyMs, "falso-1", 41.2}, 2},  // none -> 41
        {contract::ReadoutEvent{Readout::latencyMs, "falso-1", 40.9}, 2},
        {contract::ReadoutEvent{Readout::frameRate, "otro", 30.0}, 2},
        {contract::SessionEvent{"otro", SessionState::connected, ""}, 2},
        {contract::TouchesEvent{"falso-1", true}, 2},  // already on
        {contract::SettingsRequestEvent{"falso-1"}, 2},
        {contract::ScreenshotEvent{"falso-1", "/tmp/a.png"}, 2},
        {contract::ReadoutEvent{Readout::frameRate, "falso-1", 61.0}, 3},
        {contract::TouchesEvent{"falso-1", false}, 4},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        fakeCore.send(steps[i].event);
        rotate(std::chrono::milliseconds(30));
        EXPECT_EQ(rebuilds, steps[i].rebuilds) << "step " << i;
    }
    EXPECT_DOUBLE_EQ(*phones->find("falso-1")->fps, 61.0);
}

TEST_F(PhonesServiceTest, ClipboardHistoryAndTheEventLog) {
    const QString log = dir.filePath("eventos.log");
    qputenv("ZELVO_LOG", log.toUtf8());
    create();
    qunsetenv("ZELVO_LOG");
    fakeCore.devices({{"falso-1", "unauthorized", "Pixel_7"}});
    using contract::ClipboardOrigin;
    fakeCore.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::phone, "clave-muy-secreta"});
    fakeCore.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::pc, "clave-muy-secreta"});
    fakeCore.send(contract::ClipboardEvent{"", ClipboardOrigin::pc, "https://example.org"});
    ASSERT_TRUE(waitFor([&] { return phones->entries().size() == 2; }));
    EXPECT_EQ(phones->entries()[0].text, "https://example.org");
    EXPECT_TRUE(phones->entries()[0].link());
    EXPECT_EQ(phones->entries()[1].phone, "Pixel 7");
    EXPECT_FALSE(phones->entries()[1].fromPc);

    phones->setHistoryEnabled(false);
    EXPECT_TRUE(phones->entries().empty());
    fakeCore.send(contract::ClipboardEvent{"", contract::ClipboardOrigin::pc, "otra"});
    rotate(std::chrono::milliseconds(100));
    EXPECT_TRUE(phones->entries().empty());

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.contains("secreta"));
    EXPECT_TRUE(text.contains(R"("texto":17)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("tipo":"dispositivos")"));
    EXPECT_EQ(text.count('\n'), 6);  // the list sent at listen time, and five more
}

}  // namespace
}  // namespace zelvo::app
