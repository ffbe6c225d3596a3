#include <gtest/gtest.h>
#include <zbar.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "app/screens/authorize_screen.h"
#include "app/screens/connected_screen.h"
#include "app/screens/home_screen.h"
#include "app/shared/connect_options.h"
#include "app/shared/controls.h"
#include "app/shell/zelvo_mirror_app.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/app/screen_fixture.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::button;
using test::FakeCore;
using test::openDialog;
using test::press;
using test::ScreensTest;
using test::showsText;
using test::waitFor;

// The text zbar reads in a picture, "" when none.
std::string readQr(const QImage& image) {
    QImage grey(image.width() + 40, image.height() + 40, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.drawImage(20, 20, image);
    }
    std::vector<uint8_t> data(static_cast<size_t>(grey.width() * grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        std::memcpy(data.data() + static_cast<size_t>(y * grey.width()), grey.constScanLine(y),
                    static_cast<size_t>(grey.width()));
    }
    zbar::ImageScanner reader;
    reader.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image z(static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()), "Y800",
                  data.data(), data.size());
    reader.scan(z);
    for (auto s = z.symbol_begin(); s != z.symbol_end(); ++s) {
        return s->get_data();
    }
    return {};
}

TEST_F(ScreensTest, StartUpSizes) {
    EXPECT_EQ(initialSize({1920, 1080}), QSize(1280, 800));
    EXPECT_EQ(initialSize({1366, 768}), QSize(1280, 658));
    EXPECT_EQ(initialSize({1024, 600}), QSize(984, 600));
    Settings a;
    EXPECT_FALSE(startsHidden({"--bandeja"}, a));
    a.startAtLogin = true;
    EXPECT_TRUE(startsHidden({"--bandeja"}, a));
    EXPECT_FALSE(startsHidden({}, a));
}

TEST_F(ScreensTest, HomeScreenUsbStepsWifiQrAndTheCodeForm) {
    launch({1280, 800}, R"({"wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": "Moto G"}}})");
    auto* home = screen<HomeScreen>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    for (const char* text :
         {"Conecta tu teléfono", "Activa Opciones de desarrollador", "Activa Depuración USB",
          "Conecta el cable", "Sin internet · Android 5 o superior · Audio en Android 11+"}) {
        EXPECT_TRUE(showsText(home, text)) << text;
    }
    EXPECT_EQ(state(), "Sin dispositivo");
    for (const char* name : {"Minimizar", "Maximizar", "Cerrar", "Buscar de nuevo"}) {
        EXPECT_TRUE(button(window.get(), name)) << name;
    }
    takeScreenshot("inicio-1280x800");

    ASSERT_TRUE(press(home, "Por Wi-Fi"));
    ASSERT_TRUE(waitFor([&] { return home->forms()->pairingFlow() != nullptr; }));
    QCoreApplication::processEvents();
    QrDrawing* qr = nullptr;
    for (QWidget* w : home->findChildren<QWidget*>()) {
        if (auto* d = dynamic_cast<QrDrawing*>(w); d && d->isVisibleTo(home)) {
            qr = d;
        }
    }
    ASSERT_TRUE(qr);
    const QString firstQr = home->forms()->pairingFlow()->qrText();
    EXPECT_EQ(readQr(qr->grab().toImage()), firstQr.toStdString());
    EXPECT_TRUE(showsText(home, "Esperando que escanees el código…"));
    EXPECT_TRUE(showsText(home, "Buscando Moto G en 10.0.0.9… Se conecta solo si está en la red."));
    takeScreenshot("inicio-wifi-1280x800");

    // "Por Wi-Fi" again: a new pairing, a new code.
    ASSERT_TRUE(press(home, "Por Wi-Fi"));
    EXPECT_NE(home->forms()->pairingFlow()->qrText(), firstQr);

    ASSERT_TRUE(press(home, "¿No puedes escanear? Usa un código de 6 números"));
    QLineEdit* address = nullptr;
    waitFor([&] { return (address = button<QLineEdit>(home, "Dirección IP y puerto")); });
    auto* code = button<QLineEdit>(home, "Código");
    ASSERT_TRUE(address && code);
    address->setText("192.168.1.18");
    code->setText("123456");
    ASSERT_TRUE(press(home, "Vincular"));
    ASSERT_TRUE(waitFor([&] {
        return showsText(home, "Escribe la dirección completa, por ejemplo 192.168.1.18:37123.");
    }));
    EXPECT_TRUE(button(home, "Intentar de nuevo"));
    address->setText("192.168.1.18:37123");
    code->setText("12345");
    ASSERT_TRUE(press(home, "Vincular"));
    ASSERT_TRUE(waitFor([&] { return showsText(home, "El código tiene 6 números."); }));
    // USB and back keeps the form and its inputs.
    ASSERT_TRUE(press(home, "Con cable USB"));
    ASSERT_TRUE(press(home, "Por Wi-Fi"));
    EXPECT_EQ(button<QLineEdit>(home, "Código")->text(), "12345");
    takeScreenshot("inicio-codigo-1280x800");
    window->resize(960, 600);
    takeScreenshot("inicio-wifi-960x600");
}

class ScreensWithAdb : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        core.followAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

// The device list comes from the fake core here: the phones service test
// covers a real "unauthorized" simulator.
TEST_F(ScreensTest, PermissionScreenThenConnectedByItselfOnApproval) {
    launch();
    core.devices({{"falso-1", "unauthorized", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return screen<AuthorizeScreen>() != nullptr; }));
    auto* a = screen<AuthorizeScreen>();
    EXPECT_TRUE(showsText(a, "Acepta el permiso en tu teléfono"));
    // The controls carry no meta-object of their own: look them up by type.
    QStringList pills;
    for (QWidget* w : a->findChildren<QWidget*>()) {
        if (auto* p = dynamic_cast<Pill*>(w)) {
            pills << p->text();
        }
    }
    EXPECT_EQ(pills, QStringList{"Teléfono detectado: Pixel 7"});
    EXPECT_EQ(state(), "Esperando permiso");
    takeScreenshot("autorizar-1280x800");
    window->resize(960, 600);
    takeScreenshot("autorizar-960x600");

    const auto help = openDialog(a, "No me aparece el aviso", "Entendido");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Si no aparece el aviso");
    EXPECT_EQ(help->texts.value(0), "Si no aparece el aviso");
    EXPECT_EQ(help->texts.mid(1),
              (QStringList{"1. Desbloquea el teléfono y deja la pantalla encendida.",
                           "2. Desconecta el cable y vuelve a conectarlo.",
                           "3. En Opciones de desarrollador, toca «Revocar autorizaciones de "
                           "depuración USB» y conecta otra vez.",
                           "4. Prueba otro cable u otro puerto USB."}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed by "Entendido"
    help->image.save(QCoreApplication::applicationDirPath() + "/capturas/autorizar-ayuda.png");

    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return screen<ConnectedScreen>() != nullptr; }));
    EXPECT_EQ(state(), "Conectado por USB");

    // Another phone is added from the connected screen: the Wi-Fi tab at once,
    // with a new pairing (and QR code) each time the dialog opens.
    std::vector<std::string> qrs;
    for (int once = 0; once < 2; ++once) {
        const auto add = openDialog(screen<ConnectedScreen>(), "Agregar teléfono", "Cerrar");
        ASSERT_TRUE(add);
        EXPECT_EQ(add->title, "Agregar teléfono");
        for (const char* text : {"Usa la misma red Wi-Fi", "Esperando que escanees el código…"}) {
            EXPECT_TRUE(add->texts.contains(text)) << text;
        }
        for (const char* name : {"Con cable USB", "Por Wi-Fi", "Cerrar"}) {
            EXPECT_TRUE(add->buttons.contains(name)) << name;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        qrs.push_back(readQr(add->image));
        EXPECT_TRUE(qrs.back().starts_with("WIFI:T:ADB;S:")) << qrs.back();
        add->image.save(QCoreApplication::applicationDirPath() + "/capturas/agregar.png");
    }
    EXPECT_NE(qrs[0], qrs[1]);
}

TEST_F(ScreensWithAdb, ConnectedScreenWithOneThenTwoPhones) {
    zelvo::test::PhoneSim sim(adb);
    ASSERT_TRUE(sim.start());
    core.onlySerials = {QString::fromStdString(sim.serial())};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        return screen<ConnectedScreen>() && showsText(root.get(), "Pixel Sim") &&
               !root->phones().phones()[0]->hardwareSerial.isEmpty();
    }));
    auto* c = screen<ConnectedScreen>();
    EXPECT_TRUE(showsText(c, "Dispositivo"));
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().phones()[0];
        return showsText(c, phoneFactsLine(*t));
    }));
    const QStringList facts = phoneFacts(*root->phones().phones()[0]);
    EXPECT_EQ(facts.value(0), "Android 14");
    EXPECT_TRUE(facts.value(1).startsWith("Batería "));
    EXPECT_EQ(facts.value(2), "1080 × 2400");
    EXPECT_EQ(facts.value(3), "USB");
    EXPECT_TRUE(core.calls("abrir").empty());
    takeScreenshot("conectado-1280x800");
    window->resize(960, 600);
    takeScreenshot("conectado-960x600");

    ASSERT_TRUE(press(c, "Abrir pantalla"));
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));

    zelvo::test::PhoneSim::Options o;
    o.serial = "ZSIM0002";
    o.model = "Galaxy_Sim";
    o.extraArgs = {"--marketname", "Galaxy Sim"};
    zelvo::test::PhoneSim secondPhone(adb, o);
    ASSERT_TRUE(secondPhone.start());
    core.onlySerials << QString::fromStdString(secondPhone.serial());
    ASSERT_TRUE(waitFor([&] { return showsText(root.get(), "Dispositivos (2)"); }));
    ASSERT_TRUE(waitFor([&] { return showsText(root.get(), "Galaxy Sim"); }));
    ASSERT_TRUE(waitFor([&] {  // its facts are read too
        const PhonePtr t = root->phones().find(QString::fromStdString(secondPhone.serial()));
        return t && showsText(root.get(), phoneFactsLine(*t)) && phoneFacts(*t).size() == 4;
    }));
    EXPECT_EQ(state(), "2 teléfonos conectados");
    window->resize(1280, 800);
    takeScreenshot("conectado-dos-1280x800");
    window->resize(960, 600);
    takeScreenshot("conectado-dos-960x600");
}

// A phone's name is the phone's to choose: markup in it is shown as typed,
// never rendered (an <img> tag would read whatever file it names).
// A dialog opened from a screen outlives the screen: the phone accepted
// while the authorisation help is open, or the last phone unplugged while
// "Agregar teléfono" is open, replaces the screen; the dialog stays up,
// owned by the main window and modal to it alone, and closes normally.
TEST_F(ScreensWithAdb, DialogsOutliveTheScreenThatOpenedThem) {
    zelvo::test::PhoneSim::Options o;
    o.unauthorized = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    core.onlySerials = {QString::fromStdString(sim.serial())};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] { return screen<AuthorizeScreen>() != nullptr; }));

    const auto openedBy = [&](QWidget* from, const QString& opener) -> QPointer<QDialog> {
        if (!press(from, opener)) {
            return nullptr;
        }
        QPointer<QDialog> d;
        waitFor([&] {
            d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return d && d->isVisible();
        });
        return d;
    };
    const auto outlives = [&](QPointer<QDialog> dialog, const std::function<bool()>& changed,
                              const QString& closer) {
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), root->window());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        ASSERT_TRUE(waitFor(changed));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(press(dialog, closer));
        EXPECT_TRUE(waitFor([&] { return dialog.isNull(); }));
    };

    QPointer<QDialog> help = openedBy(screen<AuthorizeScreen>(), "No me aparece el aviso");
    ASSERT_TRUE(sim.command("approve"));
    outlives(
        help, [&] { return screen<ConnectedScreen>() != nullptr; }, "Entendido");

    QPointer<QDialog> add = openedBy(screen<ConnectedScreen>(), "Agregar teléfono");
    ASSERT_TRUE(sim.command("unplug"));
    outlives(
        add, [&] { return screen<ConnectedScreen>() == nullptr; }, "Cerrar");
}

TEST_F(ScreensWithAdb, PhoneNamesAreShownAsPlainText) {
    zelvo::test::PhoneSim::Options o;
    o.extraArgs = {"--marketname", R"(<h1 style="color:red">ACTUALIZA</h1>)"};
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    core.onlySerials = {QString::fromStdString(sim.serial())};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        return screen<ConnectedScreen>() &&
               showsText(root.get(), R"(<h1 style="color:red">ACTUALIZA</h1>)");
    }));
    for (QLabel* l : window->findChildren<QLabel*>()) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
}

}  // namespace
}  // namespace zelvo::app
