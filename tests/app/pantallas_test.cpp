#include <gtest/gtest.h>
#include <zbar.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "app/screens/autorizar.h"
#include "app/screens/conectado.h"
#include "app/screens/inicio.h"
#include "app/shared/comunes.h"
#include "app/shared/conectar.h"
#include "app/shell/zelvo_mirror_app.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::esperar;
using test::FakeCore;

// The text zbar reads in a picture, "" when none.
std::string leerQr(const QImage& imagen) {
    QImage gris(imagen.width() + 40, imagen.height() + 40, QImage::Format_Grayscale8);
    gris.fill(255);
    {
        QPainter p(&gris);
        p.drawImage(20, 20, imagen);
    }
    std::vector<uint8_t> datos(static_cast<size_t>(gris.width() * gris.height()));
    for (int y = 0; y < gris.height(); ++y) {
        std::memcpy(datos.data() + static_cast<size_t>(y * gris.width()), gris.constScanLine(y),
                    static_cast<size_t>(gris.width()));
    }
    zbar::ImageScanner lector;
    lector.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image z(static_cast<unsigned>(gris.width()), static_cast<unsigned>(gris.height()), "Y800",
                  datos.data(), datos.size());
    lector.scan(z);
    for (auto s = z.symbol_begin(); s != z.symbol_end(); ++s) {
        return s->get_data();
    }
    return {};
}

bool muestraTexto(QWidget* raiz, const QString& texto) {
    for (QLabel* l : raiz->findChildren<QLabel*>()) {
        if (l->isVisibleTo(raiz) && l->text() == texto) {
            return true;
        }
    }
    return false;
}

template <typename T = QAbstractButton>
T* boton(QWidget* raiz, const QString& nombre) {
    for (T* b : raiz->findChildren<T*>()) {
        if (b->accessibleName() == nombre && b->isVisibleTo(raiz)) {
            return b;
        }
    }
    return nullptr;
}

// Waits for the visible button of that name and clicks it.
bool pulsar(QWidget* raiz, const QString& nombre) {
    QAbstractButton* b = nullptr;
    esperar([&] { return (b = boton(raiz, nombre)) != nullptr; });
    if (b) {
        b->click();
        QCoreApplication::processEvents();
    }
    return b != nullptr;
}

// What a modal dialog showed: its title, its texts and its buttons.
struct Dialogo {
    QString titulo;
    QStringList textos;
    QStringList botones;
    QImage imagen;
};

// Clicks the button `abre`, which shows a modal dialog; reads the dialog once
// it is on screen and closes it with its button `cierra`. Empty when no dialog
// came up.
std::optional<Dialogo> abrirDialogo(QWidget* raiz, const QString& abre, const QString& cierra) {
    std::optional<Dialogo> visto;
    QTimer reloj;
    reloj.setInterval(20);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            return;
        }
        reloj.stop();
        Dialogo leido{d->windowTitle(), {}, {}, d->grab().toImage()};
        for (const QLabel* l : d->findChildren<QLabel*>()) {
            leido.textos << l->text();
        }
        for (const QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            leido.botones << b->accessibleName();
        }
        visto = leido;
        QAbstractButton* boton = nullptr;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            boton = b->accessibleName() == cierra ? b : boton;
        }
        boton ? boton->click() : d->reject();
    });
    reloj.start();
    if (!pulsar(raiz, abre)) {
        return std::nullopt;
    }
    return visto;
}

// The whole program's UI on a main window, over a fake native core; the
// settings live in a temporary XDG config folder. Screenshots go to
// build/.../capturas for people to look at.
class PantallasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ventana = std::make_unique<QWidget>();
    }
    void TearDown() override {
        raiz.reset();
        ventana.reset();
    }
    void iniciar(QSize tamano = {1280, 800}, const QByteArray& ajustes = {}) {
        if (!ajustes.isEmpty()) {
            QDir().mkpath(config.filePath("Zelvo Mirror"));
            QFile f(config.filePath("Zelvo Mirror/ajustes.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ajustes);
        }
        raiz = ZelvoMirrorApp::iniciar(*ventana, hub.uiSide(), {});
        ventana->resize(tamano);
        ASSERT_TRUE(esperar([&] { return nucleo.escuchando(); }));
    }
    void capturar(const QString& nombre) {
        // A resize is confirmed by the window system later, and every layout
        // pass may ask for another: wait until no text is cut.
        esperar([&] { return textosRecortados().isEmpty(); }, std::chrono::seconds(2));
        EXPECT_EQ(textosRecortados(), QStringList{}) << nombre.toStdString();
        const QString carpeta = QCoreApplication::applicationDirPath() + "/capturas";
        QDir().mkpath(carpeta);
        ASSERT_TRUE(ventana->grab().save(carpeta + "/" + nombre + ".png"));
    }
    // Texts on screen squeezed below the height they need at their width.
    QStringList textosRecortados() const {
        QStringList recortados;
        for (const QLabel* l : ventana->findChildren<QLabel*>()) {
            if (l->isVisibleTo(ventana.get()) && !l->text().isEmpty()) {
                const int necesita =
                    l->wordWrap() ? l->heightForWidth(l->width()) : l->minimumSizeHint().height();
                if (l->height() < necesita) {
                    recortados << l->text();
                }
            }
        }
        return recortados;
    }
    template <typename T>
    T* pantalla() {
        return dynamic_cast<T*>(raiz->pantalla());
    }
    // The status line of the menu on screen (a rebuilt menu shows itself on a
    // later pass of the event loop).
    QString estado() {
        QString texto;
        esperar(
            [&] {
                for (QLabel* l : raiz->findChildren<QLabel*>("estadoConexion")) {
                    if (l->isVisibleTo(raiz.get())) {
                        texto = l->text();
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(2));
        return texto;
    }

    QTemporaryDir config;
    engine::MessengerHub hub;
    FakeCore nucleo{hub.nativeSide()};
    std::unique_ptr<QWidget> ventana;
    std::unique_ptr<ZelvoMirrorApp> raiz;
};

TEST_F(PantallasTest, StartUpSizes) {
    EXPECT_EQ(tamanoInicial({1920, 1080}), QSize(1280, 800));
    EXPECT_EQ(tamanoInicial({1366, 768}), QSize(1280, 658));
    EXPECT_EQ(tamanoInicial({1024, 600}), QSize(984, 600));
    Ajustes a;
    EXPECT_FALSE(empiezaOculta({"--bandeja"}, a));
    a.conWindows = true;
    EXPECT_TRUE(empiezaOculta({"--bandeja"}, a));
    EXPECT_FALSE(empiezaOculta({}, a));
}

TEST_F(PantallasTest, HomeScreenUsbStepsWifiQrAndTheCodeForm) {
    iniciar({1280, 800}, R"({"wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": "Moto G"}}})");
    auto* inicio = pantalla<PantallaInicio>();
    ASSERT_TRUE(inicio);
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_TRUE(ventana->windowFlags() & Qt::FramelessWindowHint);
    for (const char* texto :
         {"Conecta tu teléfono", "Activa Opciones de desarrollador", "Activa Depuración USB",
          "Conecta el cable", "Sin internet · Android 5 o superior · Audio en Android 11+"}) {
        EXPECT_TRUE(muestraTexto(inicio, texto)) << texto;
    }
    EXPECT_EQ(estado(), "Sin dispositivo");
    for (const char* nombre : {"Minimizar", "Maximizar", "Cerrar", "Buscar de nuevo"}) {
        EXPECT_TRUE(boton(ventana.get(), nombre)) << nombre;
    }
    capturar("inicio-1280x800");

    ASSERT_TRUE(pulsar(inicio, "Por Wi-Fi"));
    ASSERT_TRUE(esperar([&] { return inicio->formas()->emparejador() != nullptr; }));
    QCoreApplication::processEvents();
    DibujoQr* qr = nullptr;
    for (QWidget* w : inicio->findChildren<QWidget*>()) {
        if (auto* d = dynamic_cast<DibujoQr*>(w); d && d->isVisibleTo(inicio)) {
            qr = d;
        }
    }
    ASSERT_TRUE(qr);
    const QString primero = inicio->formas()->emparejador()->textoQr();
    EXPECT_EQ(leerQr(qr->grab().toImage()), primero.toStdString());
    EXPECT_TRUE(muestraTexto(inicio, "Esperando que escanees el código…"));
    EXPECT_TRUE(
        muestraTexto(inicio, "Buscando Moto G en 10.0.0.9… Se conecta solo si está en la red."));
    capturar("inicio-wifi-1280x800");

    // "Por Wi-Fi" again: a new pairing, a new code.
    ASSERT_TRUE(pulsar(inicio, "Por Wi-Fi"));
    EXPECT_NE(inicio->formas()->emparejador()->textoQr(), primero);

    ASSERT_TRUE(pulsar(inicio, "¿No puedes escanear? Usa un código de 6 números"));
    QLineEdit* direccion = nullptr;
    esperar([&] { return (direccion = boton<QLineEdit>(inicio, "Dirección IP y puerto")); });
    auto* codigo = boton<QLineEdit>(inicio, "Código");
    ASSERT_TRUE(direccion && codigo);
    direccion->setText("192.168.1.18");
    codigo->setText("123456");
    ASSERT_TRUE(pulsar(inicio, "Vincular"));
    ASSERT_TRUE(esperar([&] {
        return muestraTexto(inicio,
                            "Escribe la dirección completa, por ejemplo 192.168.1.18:37123.");
    }));
    EXPECT_TRUE(boton(inicio, "Intentar de nuevo"));
    direccion->setText("192.168.1.18:37123");
    codigo->setText("12345");
    ASSERT_TRUE(pulsar(inicio, "Vincular"));
    ASSERT_TRUE(esperar([&] { return muestraTexto(inicio, "El código tiene 6 números."); }));
    // USB and back keeps the form and its inputs.
    ASSERT_TRUE(pulsar(inicio, "Con cable USB"));
    ASSERT_TRUE(pulsar(inicio, "Por Wi-Fi"));
    EXPECT_EQ(boton<QLineEdit>(inicio, "Código")->text(), "12345");
    capturar("inicio-codigo-1280x800");
    ventana->resize(960, 600);
    capturar("inicio-wifi-960x600");
}

class PantallasConAdb : public PantallasTest {
  protected:
    void SetUp() override {
        PantallasTest::SetUp();
        nucleo.seguirAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

// The device list comes from the fake core here: the phones service test
// covers a real "unauthorized" simulator.
TEST_F(PantallasTest, PermissionScreenThenConnectedByItselfOnApproval) {
    iniciar();
    nucleo.dispositivos({{"falso-1", "unauthorized", "Pixel_7"}});
    ASSERT_TRUE(esperar([&] { return pantalla<PantallaAutorizar>() != nullptr; }));
    auto* a = pantalla<PantallaAutorizar>();
    EXPECT_TRUE(muestraTexto(a, "Acepta el permiso en tu teléfono"));
    // The controls carry no meta-object of their own: look them up by type.
    QStringList pastillas;
    for (QWidget* w : a->findChildren<QWidget*>()) {
        if (auto* p = dynamic_cast<Pastilla*>(w)) {
            pastillas << p->texto();
        }
    }
    EXPECT_EQ(pastillas, QStringList{"Teléfono detectado: Pixel 7"});
    EXPECT_EQ(estado(), "Esperando permiso");
    capturar("autorizar-1280x800");
    ventana->resize(960, 600);
    capturar("autorizar-960x600");

    const auto ayuda = abrirDialogo(a, "No me aparece el aviso", "Entendido");
    ASSERT_TRUE(ayuda);
    EXPECT_EQ(ayuda->titulo, "Si no aparece el aviso");
    EXPECT_EQ(ayuda->textos.value(0), "Si no aparece el aviso");
    EXPECT_EQ(ayuda->textos.mid(1),
              (QStringList{"1. Desbloquea el teléfono y deja la pantalla encendida.",
                           "2. Desconecta el cable y vuelve a conectarlo.",
                           "3. En Opciones de desarrollador, toca «Revocar autorizaciones de "
                           "depuración USB» y conecta otra vez.",
                           "4. Prueba otro cable u otro puerto USB."}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed by "Entendido"
    ayuda->imagen.save(QCoreApplication::applicationDirPath() + "/capturas/autorizar-ayuda.png");

    nucleo.dispositivos({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(esperar([&] { return pantalla<PantallaConectado>() != nullptr; }));
    EXPECT_EQ(estado(), "Conectado por USB");

    // Another phone is added from the connected screen: the Wi-Fi tab at once,
    // with a new pairing (and QR code) each time the dialog opens.
    std::vector<std::string> qrs;
    for (int vez = 0; vez < 2; ++vez) {
        const auto agregar =
            abrirDialogo(pantalla<PantallaConectado>(), "Agregar teléfono", "Cerrar");
        ASSERT_TRUE(agregar);
        EXPECT_EQ(agregar->titulo, "Agregar teléfono");
        for (const char* texto : {"Usa la misma red Wi-Fi", "Esperando que escanees el código…"}) {
            EXPECT_TRUE(agregar->textos.contains(texto)) << texto;
        }
        for (const char* nombre : {"Con cable USB", "Por Wi-Fi", "Cerrar"}) {
            EXPECT_TRUE(agregar->botones.contains(nombre)) << nombre;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        qrs.push_back(leerQr(agregar->imagen));
        EXPECT_TRUE(qrs.back().starts_with("WIFI:T:ADB;S:")) << qrs.back();
        agregar->imagen.save(QCoreApplication::applicationDirPath() + "/capturas/agregar.png");
    }
    EXPECT_NE(qrs[0], qrs[1]);
}

TEST_F(PantallasConAdb, ConnectedScreenWithOneThenTwoPhones) {
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    nucleo.soloSeriales = {QString::fromStdString(sim.serial())};
    iniciar({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(esperar([&] {
        return pantalla<PantallaConectado>() && muestraTexto(raiz.get(), "Pixel Sim") &&
               !raiz->telefonos().telefonos()[0]->serieEquipo.isEmpty();
    }));
    auto* c = pantalla<PantallaConectado>();
    EXPECT_TRUE(muestraTexto(c, "Dispositivo"));
    ASSERT_TRUE(esperar([&] {
        const TelefonoPtr t = raiz->telefonos().telefonos()[0];
        return muestraTexto(c, hechosTelefono(*t).join("   ·   "));
    }));
    const QStringList hechos = hechosTelefono(*raiz->telefonos().telefonos()[0]);
    EXPECT_EQ(hechos.value(0), "Android 14");
    EXPECT_TRUE(hechos.value(1).startsWith("Batería "));
    EXPECT_EQ(hechos.value(2), "1080 × 2400");
    EXPECT_EQ(hechos.value(3), "USB");
    EXPECT_TRUE(nucleo.llamadas("abrir").empty());
    capturar("conectado-1280x800");
    ventana->resize(960, 600);
    capturar("conectado-960x600");

    ASSERT_TRUE(pulsar(c, "Abrir pantalla"));
    ASSERT_TRUE(esperar([&] { return nucleo.llamadas("abrir").size() == 1; }));

    zelvo::test::PhoneSim::Options o;
    o.serial = "ZSIM0002";
    o.model = "Galaxy_Sim";
    o.extraArgs = {"--marketname", "Galaxy Sim"};
    zelvo::test::PhoneSim segundo(adb, o);
    ASSERT_TRUE(segundo.start());
    nucleo.soloSeriales << QString::fromStdString(segundo.serial());
    ASSERT_TRUE(esperar([&] { return muestraTexto(raiz.get(), "Dispositivos (2)"); }));
    ASSERT_TRUE(esperar([&] { return muestraTexto(raiz.get(), "Galaxy Sim"); }));
    ASSERT_TRUE(esperar([&] {  // its facts are read too
        const TelefonoPtr t = raiz->telefonos().buscar(QString::fromStdString(segundo.serial()));
        return t && muestraTexto(raiz.get(), hechosTelefono(*t).join("   ·   ")) &&
               hechosTelefono(*t).size() == 4;
    }));
    EXPECT_EQ(estado(), "2 teléfonos conectados");
    ventana->resize(1280, 800);
    capturar("conectado-dos-1280x800");
    ventana->resize(960, 600);
    capturar("conectado-dos-960x600");
}

}  // namespace
}  // namespace zelvo::app
