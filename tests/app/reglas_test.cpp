#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "app/services/adb.h"
#include "app/services/clipboard_history.h"
#include "app/services/emparejar.h"
#include "app/services/registro.h"
#include "app/services/telefono.h"

namespace zelvo::app {
namespace {

TEST(Telefono, DerivedValues) {
    Telefono t;
    t.serial = "emulator-5554";
    EXPECT_FALSE(t.wifi());
    EXPECT_EQ(t.titulo(), "emulator-5554");
    t.modelo = "Pixel_7_Pro";
    EXPECT_EQ(t.titulo(), "Pixel 7 Pro");
    t.nombre = "Pixel de Ana";
    EXPECT_EQ(t.titulo(), "Pixel de Ana");
    EXPECT_FALSE(t.abierto());
    t.sesion = contract::SessionState::reconnecting;
    EXPECT_TRUE(t.abierto());
    for (const char* red : {"192.168.1.18:5555", "adb-ZS1-abc._adb-tls-connect._tcp"}) {
        t.serial = red;
        EXPECT_TRUE(t.wifi()) << red;
    }
    t.serial = "192.168.1.18";
    EXPECT_FALSE(t.wifi());
}

TEST(Telefono, ReadsTheInfoScript) {
    Telefono t;
    const QString salida =
        "\n@\nPixel_7\n@\n14\n@\nPhysical size: 1080x2400\nOverride size: 720x1600\n@\n"
        "Current Battery Service state:\n  AC powered: false\n  level: 87\n  scale: 100\n@\n"
        "Xiaomi\n0\n@\nZS123\n";
    ASSERT_TRUE(leerInfo(t, salida));
    EXPECT_EQ(t.nombre, "Pixel_7");
    EXPECT_EQ(t.android, "14");
    EXPECT_EQ(t.ancho, 720);  // the last size printed wins
    EXPECT_EQ(t.alto, 1600);
    EXPECT_EQ(t.bateria, "87");
    EXPECT_FALSE(t.controlPermitido);
    EXPECT_EQ(t.serieEquipo, "ZS123");

    ASSERT_TRUE(leerInfo(t, "Pixel Sim@x@14@nada@sin nivel@XIAOMI 1"));
    EXPECT_EQ(t.nombre, "Pixel Sim");
    EXPECT_EQ(t.bateria, std::nullopt);
    EXPECT_EQ(t.ancho, 720);  // kept when no size is printed
    EXPECT_TRUE(t.controlPermitido);
    ASSERT_TRUE(leerInfo(t, " @ @14@@@Google"));
    EXPECT_EQ(t.nombre, std::nullopt);
    EXPECT_TRUE(t.controlPermitido);

    Telefono vacio;
    EXPECT_FALSE(leerInfo(vacio, "error: device offline"));
    EXPECT_FALSE(leerInfo(vacio, "a@b@c@d"));
}

TEST(Telefono, WifiAddress) {
    EXPECT_EQ(leerIp("3: wlan0: <UP>\n    inet 192.168.1.18/24 brd 192.168.1.255 scope global"),
              "192.168.1.18");
    EXPECT_EQ(leerIp(""), "");
}

TEST(Telefono, MaxSize) {
    struct Caso {
        int lado, ancho, alto, esperado;
    } casos[] = {
        {0, 1080, 2400, 0},       {720, 0, 0, 1600},        {1080, 0, 0, 2400},
        {1440, 0, 0, 3200},       {720, 1080, 2340, 1560},  {720, 2340, 1080, 1560},
        {1080, 1080, 2400, 2400}, {1080, 1440, 3120, 2340}, {720, 1000, 1001, 721},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(maxSize(c.lado, c.ancho, c.alto), c.esperado)
            << c.lado << " " << c.ancho << "x" << c.alto;
    }
}

TEST(Copias, PhoneCopyComingBackFromThePcKeepsOneEntry) {
    const QDateTime t0 = QDateTime::currentDateTime();
    QList<Copia> copias;
    sumarCopia(copias, {"hola", false, "Pixel", t0});
    sumarCopia(copias, {"hola", true, "Pixel", t0.addSecs(4)});
    ASSERT_EQ(copias.size(), 1);
    EXPECT_FALSE(copias[0].desdePc);
    sumarCopia(copias, {"hola", true, "Pixel", t0.addSecs(5)});
    ASSERT_EQ(copias.size(), 2);
    EXPECT_TRUE(copias[0].desdePc);
    // The same text from the same origin moves to the front, once.
    sumarCopia(copias, {"otra", false, "", t0.addSecs(6)});
    sumarCopia(copias, {"hola", false, "", t0.addSecs(7)});
    ASSERT_EQ(copias.size(), 3);
    EXPECT_EQ(copias[0].texto, "hola");
    EXPECT_FALSE(copias[0].desdePc);
}

TEST(Copias, TheFiftyFirstDropsTheOldest) {
    QList<Copia> copias;
    const QDateTime t0 = QDateTime::currentDateTime();
    for (int i = 0; i < 51; ++i) {
        sumarCopia(copias, {QString::number(i), false, "", t0});
    }
    ASSERT_EQ(copias.size(), 50);
    EXPECT_EQ(copias.front().texto, "50");
    EXPECT_EQ(copias.back().texto, "1");
}

TEST(Copias, Links) {
    EXPECT_TRUE((Copia{" https://example.org/a?b=1 ", false, "", {}}).enlace());
    EXPECT_FALSE((Copia{"mira https://example.org", false, "", {}}).enlace());
    EXPECT_FALSE((Copia{"ftp://example.org", false, "", {}}).enlace());
}

TEST(Registro, ClipboardTextIsLoggedByItsLength) {
    const QString linea = RegistroEventos::linea(
        {{"tipo", "portapapeles"}, {"origen", "pc"}, {"texto", "contraseña secreta"}});
    EXPECT_FALSE(linea.contains("secreta"));
    EXPECT_TRUE(linea.contains(R"("texto":18)")) << linea.toStdString();
    EXPECT_TRUE(QDateTime::fromString(linea.section(' ', 0, 0), Qt::ISODate).isValid());
    EXPECT_TRUE(RegistroEventos::linea({{"tipo", "sesion"}, {"detalle", "Pixel"}})
                    .contains(R"("detalle":"Pixel")"));
}

TEST(Mdns, ServicesAsANewerAdbPrintsThem) {
    const QString salida =
        "List of discovered mdns services\n"
        "zelvomirror-ABCD2345\t_adb-tls-pairing._tcp.\t192.168.1.18:37123\n"
        "adb-ZS1-x7Yz\t_adb-tls-connect._tcp\t192.168.1.18:41005\n"
        "roto\t_http._tcp\t192.168.1.3:80\n"
        "cero\t_adb-tls-connect._tcp\t192.168.1.4:0\n"
        "grande\t_adb-tls-connect._tcp\t192.168.1.4:65536\n"
        "enorme\t_adb-tls-connect._tcp\t192.168.1.4:99999999999\n";
    const auto s = leerMdns(salida);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].nombre, "zelvomirror-ABCD2345");
    EXPECT_EQ(s[0].tipo, "_adb-tls-pairing._tcp");
    EXPECT_EQ(s[0].destino(), "192.168.1.18:37123");
    EXPECT_EQ(s[1].tipo, "_adb-tls-connect._tcp");
    EXPECT_EQ(s[1].puerto, 41005);
}

TEST(Emparejador, NameAndPasswordFromTheSafeAlphabet) {
    Emparejador a({});
    Emparejador b({});
    const QRegularExpression forma(
        "^WIFI:T:ADB;S:zelvomirror-[A-HJ-NP-Z2-9]{8};P:[A-HJ-NP-Z2-9]{12};;$");
    EXPECT_TRUE(forma.match(a.textoQr()).hasMatch()) << a.textoQr().toStdString();
    EXPECT_NE(a.textoQr(), b.textoQr());
    EXPECT_EQ(a.paso(), PasoQr::esperando);
}

TEST(Adb, QuotesForThePhoneShell) {
    EXPECT_EQ(Adb::q("it's"), R"('it'\''s')");
    EXPECT_EQ(Adb::q("a b"), "'a b'");
}

}  // namespace
}  // namespace zelvo::app
