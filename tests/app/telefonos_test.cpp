#include "app/services/telefonos.h"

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

#include "core/platform/socket.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using contract::SessionState;
using test::esperar;
using test::FakeCore;
using test::girar;

// The phones service over a fake native core. Tests that need phones start
// an isolated adb server, simulators, and let the fake core stream the real
// device list.
class TelefonosTest : public ::testing::Test {
  protected:
    void SetUp() override { ajustes.cargar(dir.filePath("Zelvo Mirror/ajustes.json")); }

    void crear() {
        tel = std::make_unique<Telefonos>(ajustes, core);
        ASSERT_TRUE(esperar([&] { return nucleo.escuchando(); }));
    }

    TelefonoPtr esperarTelefono(const std::string& serial, const QString& estado = "device") {
        TelefonoPtr t;
        esperar([&] {
            t = tel->buscar(QString::fromStdString(serial));
            return t && t->estado == estado;
        });
        return t;
    }

    bool esperarPreparado(const TelefonoPtr& t) {
        return esperar([&] { return !t->serieEquipo.isEmpty() && t->ancho > 0; });
    }

    // Finishes whatever flows are still running (the adb children they wait for).
    void TearDown() override {
        if (tel) {
            girar(std::chrono::milliseconds(50));
        }
    }

    engine::MessengerHub hub;
    FakeCore nucleo{hub.nativeSide()};
    ZelvoCore core{hub.uiSide()};
    QTemporaryDir dir;
    Ajustes ajustes;
    std::unique_ptr<Telefonos> tel;
};

class TelefonosConAdb : public TelefonosTest {
  protected:
    void SetUp() override {
        TelefonosTest::SetUp();
        nucleo.seguirAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

TEST_F(TelefonosConAdb, NewPhoneIsReadAndOpensOnceWithTheSettings) {
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    crear();
    const TelefonoPtr t = esperarTelefono(sim.serial());
    ASSERT_TRUE(t);
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("abrir").size() == 1; }));
    EXPECT_EQ(t->titulo(), "Pixel Sim");
    EXPECT_EQ(t->android, "14");
    EXPECT_TRUE(t->bateria.has_value());
    EXPECT_EQ(t->ancho, 1080);
    EXPECT_EQ(t->alto, 2400);
    EXPECT_EQ(t->serieEquipo, "ZSIM0001");
    EXPECT_FALSE(t->wifi());

    const QVariantMap a = nucleo.llamadas("abrir")[0].args;
    EXPECT_EQ(a.value("serial").toString().toStdString(), sim.serial());
    EXPECT_EQ(a.value("maxSize"), 2400);
    EXPECT_EQ(a.value("fps"), 60);
    EXPECT_EQ(a.value("bitrate"), 8000000);
    EXPECT_EQ(a.value("titulo"), "Pixel Sim");
    for (const char* clave :
         {"control", "portapapeles", "toques", "audio", "despierto", "encima"}) {
        EXPECT_EQ(a.value(clave), true) << clave;
    }
    EXPECT_EQ(a.value("apagar"), false);
    EXPECT_EQ(a.value("h265"), false);
    ASSERT_TRUE(esperar([&] { return t->sesion == SessionState::connected; }));

    // Re-plugged after its window was closed: no second window by itself.
    nucleo.sesion(t->serial, SessionState::closed);
    ASSERT_TRUE(sim.command("unplug"));
    ASSERT_TRUE(esperar([&] { return tel->buscar(t->serial) == nullptr; }));
    ASSERT_TRUE(sim.command("plug"));
    const TelefonoPtr otra = esperarTelefono(sim.serial());
    ASSERT_TRUE(otra && esperarPreparado(otra));
    girar(std::chrono::milliseconds(300));
    EXPECT_EQ(nucleo.llamadas("abrir").size(), 1u);
}

TEST_F(TelefonosConAdb, UnauthorizedPhoneIsListedThenPreparedOnceApproved) {
    zelvo::test::PhoneSim::Options o;
    o.unauthorized = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    crear();
    const TelefonoPtr t = esperarTelefono(sim.serial(), "unauthorized");
    ASSERT_TRUE(t);
    girar(std::chrono::milliseconds(300));
    EXPECT_FALSE(t->preparado);
    EXPECT_TRUE(t->serieEquipo.isEmpty());
    ASSERT_EQ(tel->actual(), t);
    ASSERT_TRUE(sim.command("approve"));
    ASSERT_TRUE(esperar([&] { return t->conectado() && t->serieEquipo == "ZSIM0001"; }));
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("abrir").size() == 1; }));
    girar(std::chrono::milliseconds(300));
    EXPECT_EQ(nucleo.llamadas("abrir").size(), 1u);
}

TEST_F(TelefonosConAdb, AutoOpenIsOffWhenTheSettingSaysSo) {
    ajustes.abrirAlConectar = false;
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    crear();
    const TelefonoPtr t = esperarTelefono(sim.serial());
    ASSERT_TRUE(t && esperarPreparado(t));
    girar(std::chrono::milliseconds(300));
    EXPECT_TRUE(nucleo.llamadas("abrir").empty());
}

// One phone on a cable-like serial and on its network serial, same serial number.
TEST_F(TelefonosConAdb, TwinsShowOnceRankedOpenThenDeviceThenUsb) {
    ajustes.abrirAlConectar = false;
    zelvo::test::PhoneSim usb(adb);
    zelvo::test::PhoneSim::Options o;
    o.kind = zelvo::test::PhoneSim::Options::Kind::Listen;
    zelvo::test::PhoneSim red(adb, o);
    ASSERT_TRUE(usb.start());
    ASSERT_TRUE(red.start());
    crear();
    const TelefonoPtr a = esperarTelefono(usb.serial());
    const TelefonoPtr b = esperarTelefono(red.serial());
    ASSERT_TRUE(a && b && esperarPreparado(a) && esperarPreparado(b));
    EXPECT_TRUE(b->wifi());

    ASSERT_EQ(tel->visibles(), std::vector<TelefonoPtr>{a});  // both "device": USB wins
    nucleo.sesion(b->serial, SessionState::connecting);       // the open one wins
    ASSERT_TRUE(esperar([&] { return b->abierto(); }));
    EXPECT_EQ(tel->visibles(), std::vector<TelefonoPtr>{b});
    EXPECT_EQ(tel->conectados(), std::vector<TelefonoPtr>{b});
    nucleo.sesion(b->serial, SessionState::closed);
    ASSERT_TRUE(esperar([&] { return !b->abierto(); }));
    // The cable pulled: the Wi-Fi one, still "device", is the one shown.
    ASSERT_TRUE(usb.command("unplug"));
    ASSERT_TRUE(esperar([&] { return tel->buscar(a->serial) == nullptr; }));
    EXPECT_EQ(tel->visibles(), std::vector<TelefonoPtr>{b});
    EXPECT_EQ(tel->actual(), b);
}

TEST_F(TelefonosConAdb, SwitchToWifiEndToEndThenHandOverWhenTheCableIsPulled) {
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    crear();
    const TelefonoPtr usb = esperarTelefono(sim.serial());
    ASSERT_TRUE(usb && esperarPreparado(usb));
    ASSERT_TRUE(
        esperar([&] { return usb->sesion == SessionState::connected; }));  // opened by itself

    std::optional<std::optional<QString>> mensaje;
    auto tarea = [&]() -> QCoro::Task<> { mensaje = co_await tel->activarWifi(usb); };
    tarea();
    ASSERT_TRUE(esperar([&] { return mensaje.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*mensaje, std::nullopt);
    const QString serialRed = QString::fromStdString(sim.wifiIp()) + ":5555";
    EXPECT_EQ(ajustes.wifi.value("ZSIM0001").ip.toStdString(), sim.wifiIp());
    EXPECT_EQ(ajustes.wifi.value("ZSIM0001").nombre, "Pixel Sim");
    Ajustes guardado;
    guardado.cargar(ajustes.archivo());
    EXPECT_EQ(guardado.wifi, ajustes.wifi);

    const TelefonoPtr red = esperarTelefono(serialRed.toStdString());
    ASSERT_TRUE(red && esperarPreparado(red));
    EXPECT_EQ(tel->visibles(), std::vector<TelefonoPtr>{usb});  // the open one
    nucleo.olvidar();

    // The cable is pulled: 3 s later the USB mirror closes, then the twin opens.
    ASSERT_TRUE(sim.command("unplug"));
    ASSERT_TRUE(esperar([&] { return usb->estado == "desconectado"; }));
    girar(std::chrono::milliseconds(2500));
    EXPECT_TRUE(nucleo.llamadas("cerrar").empty());
    ASSERT_TRUE(esperar([&] { return !nucleo.llamadas("cerrar").empty(); }));
    EXPECT_EQ(nucleo.llamadas("cerrar")[0].args.value("serial"), usb->serial);
    ASSERT_TRUE(esperar([&] { return !nucleo.llamadas("abrir").empty(); }));
    EXPECT_EQ(nucleo.llamadas("abrir")[0].args.value("serial"), serialRed);
    ASSERT_TRUE(esperar([&] { return red->sesion == SessionState::connected; }));
    EXPECT_EQ(tel->visibles(), std::vector<TelefonoPtr>{red});
}

TEST_F(TelefonosConAdb, SwitchToWifiRefusals) {
    ajustes.abrirAlConectar = false;
    zelvo::test::PhoneSim sim(adb);  // no Wi-Fi address
    ASSERT_TRUE(sim.start());
    crear();
    const TelefonoPtr t = esperarTelefono(sim.serial());
    ASSERT_TRUE(t);
    std::optional<std::optional<QString>> mensaje;
    auto pedir = [&]() -> QCoro::Task<> { mensaje = co_await tel->activarWifi(t); };

    t->serieEquipo.clear();
    pedir();
    ASSERT_TRUE(esperar([&] { return mensaje.has_value(); }));
    EXPECT_EQ(*mensaje, "Espera un momento a que el teléfono termine de conectarse.");

    ASSERT_TRUE(esperarPreparado(t));
    t->grabando = true;
    mensaje.reset();
    pedir();
    ASSERT_TRUE(esperar([&] { return mensaje.has_value(); }));
    EXPECT_EQ(*mensaje, "Detén la grabación primero.");

    t->grabando = false;
    mensaje.reset();
    pedir();
    ASSERT_TRUE(esperar([&] { return mensaje.has_value(); }));
    EXPECT_EQ(*mensaje, "El teléfono no está en una red Wi-Fi. Conéctalo a la misma red del PC.");
    EXPECT_TRUE(ajustes.wifi.isEmpty());
}

// A remembered Wi-Fi phone that could not be reached at start is looked for
// again on every tick of the clock.
TEST_F(TelefonosConAdb, RememberedWifiPhoneIsFoundOnALaterTick) {
    ajustes.abrirAlConectar = false;
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    ajustes.wifi.insert("ZSIM0001", {QString::fromStdString(sim.wifiIp()), "Pixel Sim"});
    const std::string serialRed = sim.wifiIp() + ":5555";
    crear();
    tel->cambiarReloj(std::chrono::milliseconds(300));
    const TelefonoPtr usb = esperarTelefono(sim.serial());
    ASSERT_TRUE(usb && esperarPreparado(usb));

    // Wi-Fi debugging comes on, then the cable goes: only the clock finds it.
    girar(std::chrono::seconds(1));  // its own try for the twin, made while preparing, is over
    ASSERT_EQ(sim.adb("tcpip 5555").exitCode, 0);
    ASSERT_TRUE(sim.command("unplug"));
    const TelefonoPtr red = esperarTelefono(serialRed);
    ASSERT_TRUE(red && esperarPreparado(red));
    EXPECT_EQ(red->serieEquipo, "ZSIM0001");
}

// The reconnection pass tries the remembered phones in their stored order:
// listeners on two loopback addresses take adb's connection, note it and
// drop it at once.
TEST_F(TelefonosConAdb, ReconnectionPassTriesRememberedPhonesInStoredOrder) {
    const QString red = "127.78." + QString::number(::getpid() % 250) + ".";
    const QString primera = red + "20";
    const QString segunda = red + "10";
    QStringList probadas;
    std::vector<std::unique_ptr<QTcpServer>> oyentes;
    for (const QString& ip : {primera, segunda}) {
        auto oyente = std::make_unique<QTcpServer>();
        ASSERT_TRUE(oyente->listen(QHostAddress(ip), 5555)) << ip.toStdString();
        QTcpServer* o = oyente.get();
        QObject::connect(o, &QTcpServer::newConnection, o, [o, ip, &probadas] {
            while (QTcpSocket* conexion = o->nextPendingConnection()) {
                if (!probadas.contains(ip)) {
                    probadas << ip;
                }
                conexion->abort();
                conexion->deleteLater();
            }
        });
        oyentes.push_back(std::move(oyente));
    }
    ajustes.leer(QString(R"({"wifi": {"ZS9": {"ip": "%1", "nombre": "Primero"},
                                       "AB1": {"ip": "%2", "nombre": "Segundo"}}})")
                     .arg(primera, segunda)
                     .toUtf8());
    crear();
    tel->buscarDeNuevo();
    ASSERT_TRUE(esperar([&] { return probadas.size() == 2; }, std::chrono::seconds(40)));
    EXPECT_EQ(probadas, (QStringList{primera, segunda}));
}

// The phone reports a Wi-Fi address the PC cannot reach (its port is taken by
// a socket that never listens): after the tries, the phone goes back to USB
// mode and nothing is remembered.
TEST_F(TelefonosConAdb, SwitchToWifiUnreachableGoesBackToUsb) {
    ajustes.abrirAlConectar = false;
    zelvo::test::PhoneSim::Options o;
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    const platform::UniqueFd ocupado = platform::tcpSocket();
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_port = htons(5555);
    ASSERT_EQ(inet_pton(AF_INET, sim.wifiIp().c_str(), &direccion.sin_addr), 1);
    ASSERT_EQ(bind(ocupado.get(), reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion),
              0);
    crear();
    const TelefonoPtr t = esperarTelefono(sim.serial());
    ASSERT_TRUE(t && esperarPreparado(t));

    std::optional<std::optional<QString>> mensaje;
    auto pedir = [&]() -> QCoro::Task<> { mensaje = co_await tel->activarWifi(t); };
    pedir();
    ASSERT_TRUE(esperar([&] { return mensaje.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*mensaje,
              "El PC no pudo llegar al teléfono. Revisa que estén en la misma red y que "
              "el router no los aísle.");
    EXPECT_TRUE(ajustes.wifi.isEmpty());
    QStringList servicios;
    for (const QJsonValue& e : sim.events()) {
        if (e["type"] == "service") {
            servicios << e["service"].toString();
        }
    }
    EXPECT_TRUE(servicios.contains("tcpip:5555")) << servicios.join(", ").toStdString();
    EXPECT_EQ(servicios.last(), "usb:");
}

// Rules that need no real phone: the fake core lists made-up serials.
TEST_F(TelefonosTest, CommonSettingsAndTrayArePushedAtStart) {
    ajustes.conWindows = true;
    ajustes.mkv = true;
    crear();
    tel->empezar();
    ASSERT_TRUE(esperar([&] { return !nucleo.llamadas("bandeja").empty(); }));
    const QVariantMap a = nucleo.llamadas("ajustes")[0].args;
    EXPECT_EQ(a.value("mkv"), true);
    EXPECT_EQ(a.value("atajos").toList().size(), 5);
    EXPECT_EQ(tel->carpetaGrabaciones(), "/tmp/videos");
    EXPECT_EQ(nucleo.llamadas("bandeja")[0].args.value("activo"), true);
    EXPECT_EQ(nucleo.llamadas("bandeja")[0].args.value("registrar"), true);
}

TEST_F(TelefonosTest, QualityChangeReopensMirrorsButNotARecordingOne) {
    ajustes.abrirAlConectar = false;
    crear();
    nucleo.dispositivos({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 2; }));
    const TelefonoPtr uno = tel->buscar("falso-1");
    const TelefonoPtr dos = tel->buscar("falso-2");
    tel->abrir(uno);
    tel->abrir(dos);
    ASSERT_TRUE(esperar([&] {
        return uno->sesion == SessionState::connected && dos->sesion == SessionState::connected;
    }));
    nucleo.enviar(contract::RecordingEvent{"falso-2", contract::RecordingState::preparing, ""});
    ASSERT_TRUE(esperar([&] { return dos->grabando; }));
    nucleo.olvidar();

    tel->cambiarCalidad(Calidad::equilibrado);  // already current: nothing
    girar(std::chrono::milliseconds(100));
    EXPECT_TRUE(nucleo.todas().empty());

    tel->cambiarCalidad(Calidad::fluido);
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("abrir").size() == 1; }));
    EXPECT_EQ(nucleo.llamadas("cerrar").size(), 1u);
    EXPECT_EQ(nucleo.llamadas("abrir")[0].args.value("serial"), "falso-1");
    EXPECT_EQ(nucleo.llamadas("abrir")[0].args.value("maxSize"), 1600);  // 720 · 20 / 9
    EXPECT_EQ(nucleo.llamadas("abrir")[0].args.value("bitrate"), 5000000);
    ASSERT_EQ(nucleo.llamadas("aviso").size(), 1u);
    EXPECT_EQ(nucleo.llamadas("aviso")[0].args.value("texto"),
              "El cambio se aplica al terminar la grabación");
    Ajustes guardado;
    guardado.cargar(ajustes.archivo());
    EXPECT_EQ(guardado.calidad(), Calidad::fluido);

    // The recording ends: that window comes back with the new settings.
    nucleo.enviar(contract::RecordingEvent{"falso-2", contract::RecordingState::finished, ""});
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("abrir").size() == 2; }));
    EXPECT_EQ(nucleo.llamadas("abrir")[1].args.value("serial"), "falso-2");
}

TEST_F(TelefonosTest, LiveOptionsGoToEveryOpenSession) {
    crear();
    nucleo.dispositivos({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 2; }));
    tel->abrir(tel->buscar("falso-1"));
    ASSERT_TRUE(esperar([&] { return tel->buscar("falso-1")->abierto(); }));
    nucleo.olvidar();
    CambioOpciones cambio;
    cambio.apagar = true;
    cambio.copiar = false;
    tel->opciones(cambio);
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("opciones").size() == 1; }));
    const QVariantMap a = nucleo.llamadas("opciones")[0].args;
    EXPECT_EQ(a.value("serial"), "falso-1");
    EXPECT_EQ(a.value("apagar"), true);
    EXPECT_EQ(a.value("portapapeles"), false);
    EXPECT_EQ(a.value("control"), true);
    EXPECT_EQ(a.size(), 7);
    EXPECT_TRUE(ajustes.apagar);
    EXPECT_FALSE(ajustes.portapapeles);
}

TEST_F(TelefonosTest, FailedOpenSaysThePhoneIsNotReady) {
    crear();
    nucleo.dispositivos({{"falso-1", "unauthorized", ""}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 1; }));
    const TelefonoPtr t = tel->telefonos()[0];
    tel->abrir(t);
    ASSERT_TRUE(esperar([&] { return t->detalle == "El teléfono no está listo"; }));
    EXPECT_FALSE(t->abierto());
}

// Awaited calls of the bridge give their failure as a value the caller can
// tell apart, with its Spanish text in one table.
TEST_F(TelefonosTest, BridgeCallsGiveTheirFailureAsAValue) {
    crear();
    nucleo.dispositivos({{"falso-1", "unauthorized", ""}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 1; }));
    contract::OpenMirrorRequest peticion;
    peticion.serial = "falso-1";
    std::optional<AppResult<void>> abierto;
    std::optional<AppResult<QString>> carpeta;
    std::optional<AppResult<QString>> videos;
    auto pedir = [&]() -> QCoro::Task<> {
        abierto = co_await core.abrir(peticion);
        carpeta = co_await core.elegirCarpeta();  // the test core answers null: not a text
        videos = co_await core.carpetaVideos();
    };
    pedir();
    ASSERT_TRUE(esperar([&] { return videos.has_value(); }));
    ASSERT_FALSE(abierto->ok());
    EXPECT_EQ(abierto->error(), AppFailure::phoneNotReady);
    EXPECT_EQ(failureText(abierto->error()), "El teléfono no está listo");
    ASSERT_FALSE(carpeta->ok());
    EXPECT_EQ(carpeta->error(), AppFailure::invalidAnswer);
    ASSERT_TRUE(videos->ok());
    EXPECT_EQ(**videos, "/tmp/videos");
    for (const AppFailure f :
         {AppFailure::phoneNotReady, AppFailure::invalidAnswer, AppFailure::callFailed}) {
        EXPECT_FALSE(failureText(f).isEmpty());
    }
}

TEST_F(TelefonosTest, EmptyListMarksPhonesGoneAndKeepsOpenOnes) {
    crear();
    nucleo.dispositivos({{"falso-1", "device", "A"}, {"falso-2", "device", "B"}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 2; }));
    nucleo.sesion("falso-2", SessionState::reconnecting, "");
    ASSERT_TRUE(esperar([&] { return tel->buscar("falso-2")->abierto(); }));
    nucleo.dispositivos({});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 1; }));
    EXPECT_EQ(tel->telefonos()[0]->estado, "desconectado");
    nucleo.sesion("falso-2", SessionState::closed);
    nucleo.dispositivos({});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().empty(); }));
}

TEST_F(TelefonosTest, SessionEventsDrivePendingRequestsAndReadouts) {
    ajustes.abrirAlConectar = false;
    crear();
    nucleo.sesionesAutomaticas = false;
    nucleo.dispositivos({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 1; }));
    const TelefonoPtr t = tel->telefonos()[0];
    EXPECT_EQ(t->titulo(), "Pixel 7");
    tel->grabar(t);
    tel->capturar(t);
    ASSERT_TRUE(esperar([&] { return t->grabarAlConectar && t->capturarAlConectar; }));
    nucleo.sesion("falso-1", SessionState::connected, "Pixel 7");
    ASSERT_TRUE(esperar([&] { return !nucleo.llamadas("grabar").empty(); }));
    ASSERT_TRUE(esperar([&] { return !nucleo.llamadas("capturar").empty(); }));
    EXPECT_EQ(nucleo.llamadas("grabar")[0].args.value("activo"), true);
    nucleo.enviar(contract::ReadoutEvent{contract::Readout::frameRate, "falso-1", 59.6});
    nucleo.enviar(contract::ReadoutEvent{contract::Readout::latencyMs, "falso-1", 41.2});
    ASSERT_TRUE(esperar([&] { return t->latencia.has_value(); }));
    EXPECT_DOUBLE_EQ(*t->fps, 59.6);
    nucleo.sesion("falso-1", SessionState::reconnecting, "Se perdió la conexión");
    ASSERT_TRUE(esperar([&] { return !t->fps && !t->latencia; }));
    EXPECT_EQ(t->detalle, "Se perdió la conexión");

    int ajustesPedidos = 0;
    int mostrar = 0;
    tel->alAbrirAjustes = [&] { ++ajustesPedidos; };
    tel->alMostrarApp = [&] { ++mostrar; };
    nucleo.enviar(contract::SettingsRequestEvent{"falso-1"});
    nucleo.enviar(contract::ShowAppEvent{});
    nucleo.enviar(contract::TouchesEvent{"falso-1", false});
    ASSERT_TRUE(esperar([&] { return mostrar == 1 && !ajustes.toques; }));
    EXPECT_EQ(ajustesPedidos, 1);
    EXPECT_EQ(t->sesion, SessionState::reconnecting);  // a settings request is no session state
}

// The screens rebuild on what they show: a readout rounded to the same
// whole number, an event of an unknown phone or one that changes no record
// does not rebuild them.
TEST_F(TelefonosTest, ScreensRebuildOnlyForChangesTheyShow) {
    using contract::Readout;
    ajustes.abrirAlConectar = false;
    crear();
    nucleo.dispositivos({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(esperar([&] { return tel->telefonos().size() == 1; }));
    girar(std::chrono::milliseconds(100));
    int reconstrucciones = 0;
    QObject::connect(tel.get(), &Telefonos::changed, [&] { ++reconstrucciones; });
    const struct {
        contract::Event evento;
        int reconstrucciones;  // after it
    } pasos[] = {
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
    for (std::size_t i = 0; i < std::size(pasos); ++i) {
        nucleo.enviar(pasos[i].evento);
        girar(std::chrono::milliseconds(30));
        EXPECT_EQ(reconstrucciones, pasos[i].reconstrucciones) << "step " << i;
    }
    EXPECT_DOUBLE_EQ(*tel->buscar("falso-1")->fps, 61.0);
}

TEST_F(TelefonosTest, ClipboardHistoryAndTheEventLog) {
    const QString registro = dir.filePath("eventos.log");
    qputenv("ZELVO_LOG", registro.toUtf8());
    crear();
    qunsetenv("ZELVO_LOG");
    nucleo.dispositivos({{"falso-1", "unauthorized", "Pixel_7"}});
    using contract::ClipboardOrigin;
    nucleo.enviar(contract::ClipboardEvent{"falso-1", ClipboardOrigin::phone, "clave-muy-secreta"});
    nucleo.enviar(contract::ClipboardEvent{"falso-1", ClipboardOrigin::pc, "clave-muy-secreta"});
    nucleo.enviar(contract::ClipboardEvent{"", ClipboardOrigin::pc, "https://example.org"});
    ASSERT_TRUE(esperar([&] { return tel->copias().size() == 2; }));
    EXPECT_EQ(tel->copias()[0].texto, "https://example.org");
    EXPECT_TRUE(tel->copias()[0].enlace());
    EXPECT_EQ(tel->copias()[1].telefono, "Pixel 7");
    EXPECT_FALSE(tel->copias()[1].desdePc);

    tel->cambiarHistorial(false);
    EXPECT_TRUE(tel->copias().empty());
    nucleo.enviar(contract::ClipboardEvent{"", contract::ClipboardOrigin::pc, "otra"});
    girar(std::chrono::milliseconds(100));
    EXPECT_TRUE(tel->copias().empty());

    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(texto.contains("secreta"));
    EXPECT_TRUE(texto.contains(R"("texto":17)")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(R"("tipo":"dispositivos")"));
    EXPECT_EQ(texto.count('\n'), 6);  // the list sent at listen time, and five more
}

}  // namespace
}  // namespace zelvo::app
