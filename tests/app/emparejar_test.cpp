#include "app/services/emparejar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::esperar;
using test::girar;

// Pairing against the stand-in adb beside this test program, with a network
// phone simulator that the real adb server connects to at the end.
class EmparejarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("ZELVO_ADB_SUSTITUTO", QFile::encodeName(dir.path()));
        escribir("guid", "adb-ZSIM0001-x7Yz");
        zelvo::test::PhoneSim::Options o;
        o.kind = zelvo::test::PhoneSim::Options::Kind::Listen;
        sim = std::make_unique<zelvo::test::PhoneSim>(adb, o);
        ASSERT_TRUE(sim->start());
        destinoTelefono = QString::fromStdString(sim->serial());
    }

    void escribir(const QString& nombre, const QString& contenido) {
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido.toUtf8());
    }

    QString llamadas() const {
        QFile f(dir.filePath("llamadas"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void desconectarTelefono() {
        sim->adb("disconnect");  // the real adb forgets the network phone
        adb.adb("disconnect " + sim->serial());
        ASSERT_TRUE(esperar([&] { return sim->adbState().empty(); }));
    }

    // The services the phone announces: the pairing one under `nombre`, and
    // the connect one that leads to the simulator.
    void anunciar(const QString& nombre) {
        escribir("mdns", nombre + "\t_adb-tls-pairing._tcp.\t127.0.0.1:37123\n" +
                             "adb-ZSIM0001-x7Yz\t_adb-tls-connect._tcp.\t" + destinoTelefono +
                             "\n");
    }

    std::unique_ptr<Emparejador> crear() {
        auto e = std::make_unique<Emparejador>([this] { pasos << emp->paso(); });
        return e;
    }

    QTemporaryDir dir;
    zelvo::test::IsolatedAdbServer adb;
    std::unique_ptr<zelvo::test::PhoneSim> sim;
    QString destinoTelefono;
    QList<PasoQr> pasos;
    std::unique_ptr<Emparejador> emp;
};

TEST_F(EmparejarTest, QrCodePairsThenConnects) {
    desconectarTelefono();
    emp = crear();
    const QString qr = emp->textoQr();
    const QString clave = qr.section(";P:", 1).chopped(2);
    escribir("clave", clave);
    emp->empezar();
    girar(std::chrono::milliseconds(1500));
    EXPECT_TRUE(pasos.isEmpty());  // nothing announced yet
    anunciar(emp->nombre());
    ASSERT_TRUE(esperar([&] { return emp->paso() == PasoQr::listo; }, std::chrono::seconds(20)))
        << emp->error().toStdString();
    EXPECT_EQ(pasos, (QList<PasoQr>{PasoQr::vinculando, PasoQr::conectando, PasoQr::listo}));
    EXPECT_EQ(sim->adbState(), "device");
    const QString hecho = llamadas();
    EXPECT_TRUE(hecho.contains("pair 127.0.0.1:37123\n"));
    EXPECT_TRUE(hecho.contains("connect " + destinoTelefono + "\n"));
    EXPECT_FALSE(hecho.contains(clave));
    girar(std::chrono::milliseconds(1200));
    EXPECT_EQ(hecho.count("pair "), llamadas().count("pair "));  // the watch stopped
}

TEST_F(EmparejarTest, WrongCodeFromTheQrWatchIsAPairingError) {
    emp = crear();
    escribir("clave", "OTRACLAVE");
    anunciar(emp->nombre());
    emp->empezar();
    ASSERT_TRUE(esperar([&] { return emp->paso() == PasoQr::error; }));
    EXPECT_EQ(emp->error(),
              "No se pudo vincular. Revisa que el PC y el teléfono estén en la misma red Wi-Fi.");
}

TEST_F(EmparejarTest, CodeFormChecksItsInputsBeforeRunningAnything) {
    emp = crear();
    struct Caso {
        const char* direccion;
        const char* codigo;
        const char* error;
    } casos[] = {
        {"192.168.1.18", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"192.168.1.18:5", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"fe80::1:37123", "123456",
         "Escribe la dirección completa, por ejemplo 192.168.1.18:37123."},
        {"192.168.1.18:37123", "12345", "El código tiene 6 números."},
        {"192.168.1.18:37123", "12345a", "El código tiene 6 números."},
    };
    for (const Caso& c : casos) {
        emp->conCodigo(c.direccion, c.codigo);
        EXPECT_EQ(emp->paso(), PasoQr::error) << c.direccion;
        EXPECT_EQ(emp->error(), c.error) << c.direccion << " " << c.codigo;
    }
    EXPECT_FALSE(llamadas().contains("pair"));
}

TEST_F(EmparejarTest, TypedCodeIsTrimmedAndThePhoneThatConnectedByItselfEndsIt) {
    // The simulator stays connected: the "devices" check finds it on the
    // pairing host and no "connect" is needed.
    escribir("clave", "654321");
    escribir("guid", "adb-OTRO-1");
    emp = crear();
    emp->conCodigo(" 127.0.0.1:37123 ", " 654321 ");
    ASSERT_TRUE(esperar([&] { return emp->paso() == PasoQr::listo; }, std::chrono::seconds(20)));
    EXPECT_TRUE(llamadas().contains("pair 127.0.0.1:37123\n"));
    EXPECT_FALSE(llamadas().contains("\nconnect "));
}

TEST_F(EmparejarTest, ClosingWhilePairRunsGivesNoStepChange) {
    escribir("clave", "654321");
    escribir("pausa", "2");
    emp = crear();
    emp->conCodigo("127.0.0.1:37123", "654321");
    ASSERT_EQ(emp->paso(), PasoQr::vinculando);
    pasos.clear();
    emp->cerrar();
    girar(std::chrono::milliseconds(3000));
    EXPECT_TRUE(pasos.isEmpty());
    EXPECT_EQ(emp->paso(), PasoQr::vinculando);
    EXPECT_FALSE(llamadas().contains("devices"));
}

}  // namespace
}  // namespace zelvo::app
