// The tools screen with its dialogs, the settings screen with the shortcut
// editor, and the about dialog, on the whole UI over a fake native core; the
// phone tools also against the real adb server and phone simulators.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include "app/screens/about_dialog.h"
#include "app/screens/settings_rows.h"
#include "app/screens/settings_screen.h"
#include "app/screens/shortcut_editor.h"
#include "app/screens/tools_dialogs.h"
#include "app/screens/tools_screen.h"
#include "app/shared/build_info.h"
#include "app/shared/controls.h"
#include "tests/app/screen_fixture.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::button;
using test::FakeCore;
using test::press;
using test::rotate;
using test::ScreensTest;
using test::showsText;
using test::waitFor;

QString capturas() {
    const QString folder = QCoreApplication::applicationDirPath() + "/capturas";
    QDir().mkpath(folder);
    return folder;
}

// Clicks `opener`; once a modal dialog is up, runs `inside` on it and closes
// it with its button `closer` (or rejects it). False when no dialog came up.
bool withDialog(QWidget* root, const QString& opener, const std::function<void(QDialog&)>& inside,
                const QString& closer = "Cerrar") {
    QDialog* before = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    bool seen = false;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == before || !d->isVisible()) {
            return;
        }
        ticker.stop();
        seen = true;
        inside(*d);
        QAbstractButton* close = button(d, closer);
        close ? close->click() : d->reject();
    });
    ticker.start();
    if (!press(root, opener)) {
        return false;
    }
    waitFor([&] { return seen; }, std::chrono::seconds(10));
    return seen;
}

// Opens the list row `row` and picks `item` in its menu with a real click.
bool choose(QWidget* root, const QString& row, const QString& item) {
    bool picked = false;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            return;
        }
        ticker.stop();
        for (QAction* a : menu->actions()) {
            if (a->text() == item) {
                EXPECT_EQ(menu->actionGeometry(a).height(), ListRow::kMenuItemHeight);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                picked = true;
                return;
            }
        }
        menu->close();
    });
    ticker.start();
    if (!press(root, row)) {
        return false;
    }
    waitFor([&] { return picked; }, std::chrono::seconds(5));
    QCoreApplication::processEvents();
    return picked;
}

// Rows and cards given less height than they need at their width (a scroll
// page that ignored wrapped text squeezes them over each other).
QStringList squeezed(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) {
            continue;
        }
        int needs = 0;
        if (dynamic_cast<ListRow*>(w) || dynamic_cast<ButtonRow*>(w) ||
            dynamic_cast<SwitchRow*>(w)) {
            needs = w->sizeHint().height();
        } else if (dynamic_cast<Card*>(w) && w->layout()) {
            needs = w->layout()->hasHeightForWidth() ? w->layout()->totalHeightForWidth(w->width())
                                                     : w->layout()->totalMinimumSize().height();
        }
        if (w->height() < needs) {
            out << w->accessibleName();
        }
    }
    return out;
}

QStringList texts(QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (l->isVisibleTo(root)) {
            out << l->text();
        }
    }
    return out;
}

template <typename T>
T* find(QWidget* root, const QString& name) {
    return button<T>(root, name);
}

// The visible button of that name, once a rebuild has shown it.
QAbstractButton* shown(QWidget* root, const QString& name) {
    QAbstractButton* b = nullptr;
    waitFor([&] { return (b = button(root, name)) != nullptr; }, std::chrono::seconds(5));
    return b;
}

class ToolsScreens : public ScreensTest {
  protected:
    SettingsScreen* settingsScreen() {
        root->goToSection(ZelvoMirrorApp::kSettingsSection);
        return screen<SettingsScreen>();
    }
    ToolsScreen* toolsScreen() {
        root->goToSection(ZelvoMirrorApp::kToolsSection);
        return screen<ToolsScreen>();
    }
    // The enabled state of each card's button, in card order.
    std::vector<bool> enabledButtons(ToolsScreen* s) {
        std::vector<bool> out;
        for (const ToolCard& c : s->cards()) {
            Button* b = button<Button>(s, c.button);
            out.push_back(b && b->isEnabled());
        }
        return out;
    }
    QStringList calls(const QString& method) {
        QStringList out;
        for (const auto& c : core.calls(method)) {
            out << QJsonDocument(QJsonObject::fromVariantMap(c.args))
                       .toJson(QJsonDocument::Compact);
        }
        return out;
    }
    QJsonObject savedFile() {
        QFile f(config.filePath("Zelvo Mirror/ajustes.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        EXPECT_TRUE(doc.isObject());
        return doc.object();
    }
};

// ---------------------------------------------------------------- tools

TEST_F(ToolsScreens, CardsWithoutAPhoneAndTheirBreakpoints) {
    launch();
    ToolsScreen* s = toolsScreen();
    ASSERT_TRUE(s);
    QStringList titles;
    for (const ToolCard& c : s->cards()) {
        titles << c.title;
    }
    EXPECT_EQ(titles,
              (QStringList{"Instalar APK", "Captura de pantalla", "Escribir desde el PC",
                           "Info del teléfono", "Sin cable (Wi-Fi local)", "Varios teléfonos",
                           "Cámara como webcam", "Notificaciones en el PC", "Atajos de teclado"}));
    EXPECT_TRUE(showsText(s, "Conecta un teléfono para usarlas."));
    EXPECT_EQ(enabledButtons(s),
              (std::vector<bool>{false, false, true, false, false, true, false, false, true}));
    EXPECT_TRUE(button<Button>(s, "Activar"));
    int badges = 0;
    for (QWidget* w : s->findChildren<QWidget*>()) {
        if (auto* p = dynamic_cast<Pill*>(w); p && p->isVisibleTo(s)) {
            EXPECT_EQ(p->text(), "Fase posterior");
            ++badges;
        }
    }
    EXPECT_EQ(badges, 2);
    EXPECT_TRUE(showsText(s,
                          "Ver y descartar las notificaciones del teléfono en el escritorio. "
                          "Requiere una app pequeña en el teléfono."));

    // Rows of three at 1280 wide, of two at 960; the cards of a row share top and height.
    const auto rows = [&] {
        std::map<int, std::set<int>> heightsByTop;
        for (const ToolCard& c : s->cards()) {
            Button* b = button<Button>(s, c.button);
            QWidget* card = b->parentWidget();
            heightsByTop[card->y()].insert(card->height());
        }
        for (const auto& [top, heights] : heightsByTop) {
            EXPECT_EQ(heights.size(), 1u) << top;
        }
        return static_cast<int>(heightsByTop.size());
    };
    takeScreenshot("herramientas-1280x800");
    EXPECT_EQ(squeezed(s), QStringList{});
    EXPECT_EQ(s->columns(), 3);
    EXPECT_EQ(rows(), 3);
    window->resize(960, 600);
    takeScreenshot("herramientas-960x600");
    EXPECT_EQ(squeezed(s), QStringList{});
    EXPECT_EQ(s->columns(), 2);
    EXPECT_EQ(rows(), 5);

    const auto help = test::openDialog(s, "Ver atajos", "Entendido");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Escribir desde el PC");
    EXPECT_TRUE(
        help->texts.contains("2. Ctrl + C copia y Ctrl + X corta lo seleccionado en el "
                             "teléfono. Ctrl + V pega lo que copiaste en el PC."));
    EXPECT_TRUE(help->texts.filter("3. Los emojis se ponen con el selector de emojis").size() == 1);

    ASSERT_TRUE(withDialog(s, "Ver dispositivos", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Dispositivos");
        // The list is drawn again whenever the phones service changes (the
        // server file's state arrives at start): look once it has settled.
        EXPECT_TRUE(waitFor([&] {
            return showsText(&d, "No hay teléfonos conectados.") &&
                   button(&d, "Agregar teléfono") != nullptr;
        }));
        d.grab().save(capturas() + "/dispositivos-vacio.png");
    }));

    // A new shortcut shows at once on the shortcuts card.
    ASSERT_TRUE(withDialog(
        s, "Personalizar",
        [&](QDialog& d) {
            ASSERT_TRUE(press(&d, "Grabar o detener"));
            QTest::keyClick(&d, Qt::Key_G, Qt::ControlModifier);
        },
        "Listo"));
    ASSERT_TRUE(waitFor([&] {
        return showsText(screen<ToolsScreen>(),
                         "Ctrl + G grabar, Ctrl + S captura, Ctrl + H "
                         "inicio, Ctrl + B atrás, F11 pantalla completa.");
    }));
}

TEST_F(ToolsScreens, ARememberedWifiPhoneEnablesTheWifiCardWithoutAPhone) {
    launch({1280, 800}, R"({"wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": "Moto G"}}})");
    ToolsScreen* s = toolsScreen();
    ASSERT_TRUE(s);
    Button* manage = button<Button>(s, "Administrar");
    ASSERT_TRUE(manage && manage->isEnabled());
    ASSERT_TRUE(withDialog(s, "Administrar", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Sin cable (Wi-Fi local)");
        EXPECT_TRUE(showsText(&d, "Moto G"));
        EXPECT_TRUE(showsText(&d, "Sin conexión · 10.0.0.9"));
        EXPECT_FALSE(texts(&d).filter("Activar en").size());
        d.grab().save(capturas() + "/wifi-recordado.png");
        ASSERT_TRUE(press(&d, "Desactivar Moto G"));
        EXPECT_TRUE(waitFor([&] { return !showsText(&d, "Moto G"); }));
    }));
    EXPECT_TRUE(root->phones().settings().wifi.isEmpty());
    EXPECT_TRUE(savedFile().value("wifi").toObject().isEmpty());
    ASSERT_TRUE(waitFor([&] { return button<Button>(screen<ToolsScreen>(), "Activar"); }));
    EXPECT_FALSE(button<Button>(screen<ToolsScreen>(), "Activar")->isEnabled());
}

// ---------------------------------------------------------------- settings

TEST_F(ToolsScreens, SettingsRowsApplyTheWayEachSettingTakesEffect) {
    launch();
    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find("falso-1");
        return t && t->session == contract::SessionState::connected;
    }));
    const PhonePtr t = root->phones().find("falso-1");
    SettingsScreen* s = settingsScreen();
    ASSERT_TRUE(s);
    takeScreenshot("ajustes-1280x800");
    EXPECT_TRUE(s->twoColumns());
    EXPECT_EQ(squeezed(s), QStringList{});
    for (const char* text : {"VIDEO", "GRABACIÓN", "CONTROL", "GENERAL", "ACERCA DE"}) {
        EXPECT_TRUE(showsText(s, text)) << text;
    }
    auto* side = find<ListRow>(s, "Resolución máxima");
    ASSERT_TRUE(side);
    EXPECT_EQ(side->currentLabel(), "1080p");
    EXPECT_EQ(find<ListRow>(s, "Calidad (bitrate)")->currentLabel(), "8 Mbps");
    EXPECT_TRUE(find<SwitchRow>(s, "Iniciar con el sistema"));
    EXPECT_EQ(find<ButtonRow>(s, "Atajo para grabar")->buttonText(), "Ctrl + R");

    // A video setting reopens the open mirror with the new value.
    core.forget();
    ASSERT_TRUE(choose(s, "Resolución máxima", "Nativa"));
    EXPECT_EQ(root->phones().settings().shortSide, 0);
    EXPECT_EQ(side->currentLabel(), "Nativa");
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));
    EXPECT_EQ(core.calls("cerrar").size(), 1u);
    EXPECT_EQ(core.calls("abrir")[0].args.value("maxSize").toInt(), 0);
    ASSERT_TRUE(choose(s, "Calidad (bitrate)", "12 Mbps"));
    EXPECT_EQ(root->phones().settings().bitrate, 12000000);
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 2; }));

    // Choosing the value already set does nothing.
    core.forget();
    ASSERT_TRUE(choose(s, "Calidad (bitrate)", "12 Mbps"));
    rotate(std::chrono::milliseconds(200));
    EXPECT_TRUE(core.all().empty());

    // "opciones" rows change the running mirror in place.
    ASSERT_TRUE(press(s, "Ventana siempre encima"));
    EXPECT_FALSE(root->phones().settings().alwaysOnTop);
    EXPECT_FALSE(find<SwitchRow>(s, "Ventana siempre encima")->value());
    ASSERT_EQ(core.calls("opciones").size(), 1u);
    EXPECT_EQ(core.calls("opciones")[0].args.value("encima"), false);
    ASSERT_TRUE(press(s, "Mostrar toques y gestos"));
    EXPECT_EQ(core.calls("opciones")[1].args.value("toques"), false);
    EXPECT_TRUE(core.calls("cerrar").empty());

    // Keeping the phone awake is a video setting: the mirror reopens.
    ASSERT_TRUE(press(s, "Mantener el teléfono despierto"));
    EXPECT_FALSE(root->phones().settings().stayAwake);
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));
    EXPECT_EQ(core.calls("abrir")[0].args.value("despierto"), false);

    // A recording mirror keeps its stream and says when the change applies.
    core.forget();
    core.send(contract::RecordingEvent{"falso-1", contract::RecordingState::preparing, ""});
    ASSERT_TRUE(waitFor([&] { return t->recording; }));
    ASSERT_TRUE(choose(s, "Cuadros por segundo", "30 fps"));
    ASSERT_TRUE(waitFor([&] { return core.calls("aviso").size() == 1; }));
    EXPECT_EQ(core.calls("aviso")[0].args.value("texto"),
              "El cambio se aplica al terminar la grabación");
    EXPECT_TRUE(core.calls("cerrar").empty());
    core.send(contract::RecordingEvent{"falso-1", contract::RecordingState::finished, ""});
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));
    EXPECT_EQ(core.calls("abrir")[0].args.value("fps").toInt(), 30);

    // Format, folder and shortcuts reach the native side through "ajustes".
    core.forget();
    ASSERT_TRUE(choose(s, "Formato", "MKV"));
    ASSERT_TRUE(waitFor([&] { return core.calls("ajustes").size() == 1; }));
    EXPECT_EQ(core.calls("ajustes")[0].args.value("mkv"), true);
    core.pickedFolder = "/home/ana/Videos/Grabaciones";
    core.effectiveFolder = *core.pickedFolder;
    ASSERT_TRUE(press(s, "Carpeta de destino"));
    ASSERT_TRUE(waitFor([&] { return core.calls("ajustes").size() == 2; }));
    EXPECT_EQ(core.calls("ajustes")[1].args.value("carpeta"), "/home/ana/Videos/Grabaciones");
    ASSERT_TRUE(waitFor([&] {
        return find<ButtonRow>(s, "Carpeta de destino")->subtitle() == "Videos/Grabaciones";
    }));
    // A cancelled picker changes nothing.
    core.pickedFolder = "";
    ASSERT_TRUE(press(s, "Carpeta de destino"));
    rotate(std::chrono::milliseconds(200));
    EXPECT_EQ(core.calls("ajustes").size(), 2u);
    EXPECT_EQ(root->phones().settings().folder, "/home/ana/Videos/Grabaciones");

    ASSERT_TRUE(press(s, "Abrir ventana al conectar"));
    ASSERT_TRUE(waitFor([&] { return core.calls("ajustes").size() == 3; }));
    EXPECT_FALSE(root->phones().settings().openOnConnect);

    // Start at login goes to the tray call, with the entry to be written.
    ASSERT_TRUE(press(s, "Iniciar con el sistema"));
    ASSERT_TRUE(waitFor([&] { return core.calls("bandeja").size() == 1; }));
    EXPECT_EQ(core.calls("bandeja")[0].args.value("activo"), true);
    EXPECT_EQ(core.calls("bandeja")[0].args.value("registrar"), true);

    ASSERT_TRUE(press(s, "Avisar si hay una versión nueva"));
    EXPECT_FALSE(root->phones().settings().checkForUpdates);

    // The manual check: these screens run without an update host, so the
    // check cannot be made and says so.
    ASSERT_TRUE(press(s, "Actualizaciones"));
    ASSERT_TRUE(waitFor([&] {
        for (QLabel* l : window->findChildren<QLabel*>("aviso")) {
            if (l->isVisible() && l->text() == "No se pudo revisar. ¿Hay internet?") {
                return true;
            }
        }
        return false;
    }));
    takeScreenshot("ajustes-cambiados-1280x800");
    window->resize(960, 600);
    takeScreenshot("ajustes-960x600");
    EXPECT_FALSE(s->twoColumns());
    EXPECT_EQ(squeezed(s), QStringList{});

    const QJsonObject saved = savedFile();
    EXPECT_EQ(saved.value("ladoCorto").toInt(), 0);
    EXPECT_EQ(saved.value("fps").toInt(), 30);
    EXPECT_EQ(saved.value("bitrate").toInt(), 12000000);
    EXPECT_EQ(saved.value("mkv"), true);
    EXPECT_EQ(saved.value("carpeta"), "/home/ana/Videos/Grabaciones");
    EXPECT_EQ(saved.value("encima"), false);
    EXPECT_EQ(saved.value("conWindows"), true);
    EXPECT_EQ(saved.value("buscarVersion"), false);
}

TEST_F(ToolsScreens, ShortcutEditorKeysMessagesAndReset) {
    launch();
    SettingsScreen* s = settingsScreen();
    ASSERT_TRUE(s);
    const QList<int> defaults{338, 339, 328, 322, 122};
    ASSERT_TRUE(withDialog(
        s, "Atajo para grabar",
        [&](QDialog& dialog) {
            auto& d = dynamic_cast<ShortcutEditor&>(dialog);
            EXPECT_EQ(d.windowTitle(), "Atajos de teclado");
            EXPECT_TRUE(
                showsText(&d, "Funcionan en la ventana del teléfono. Pulsa uno para cambiarlo."));
            // Without a row being edited keys are ignored.
            QTest::keyClick(&d, Qt::Key_F5);
            EXPECT_FALSE(d.editing());
            EXPECT_EQ(root->phones().settings().shortcuts, defaults);

            ASSERT_TRUE(press(&d, "Inicio"));
            EXPECT_EQ(d.editing(), ShortcutAction::home);
            EXPECT_EQ(shown(&d, "Inicio")->accessibleDescription(), "Pulsa las teclas…");
            d.grab().save(capturas() + "/atajos-editando.png");
            const std::tuple<int, Qt::KeyboardModifiers, const char*> refused[] = {
                {Qt::Key_G, Qt::ShiftModifier, "Las letras y números necesitan Ctrl."},
                {Qt::Key_C, Qt::ControlModifier, "Ctrl + C se usa para copiar, pegar o deshacer."},
                {Qt::Key_F10, Qt::NoModifier, "F10 la usa el sistema."},
                {Qt::Key_S, Qt::ControlModifier, "Ya se usa para «Captura de pantalla»."},
                {Qt::Key_1, Qt::AltModifier, "Alt no se puede usar."},
                {Qt::Key_Space, Qt::ControlModifier, "Usa una letra, un número o F1 a F12."},
            };
            for (const auto& [key, modifiers, message] : refused) {
                QTest::keyClick(&d, static_cast<Qt::Key>(key), modifiers);
                EXPECT_EQ(d.message(), message);
                EXPECT_TRUE(showsText(&d, message)) << message;
                EXPECT_EQ(d.editing(), ShortcutAction::home);
            }
            d.grab().save(capturas() + "/atajos-mensaje.png");
            EXPECT_EQ(root->phones().settings().shortcuts, defaults);

            // Ctrl on its own waits for the main key; F5 alone is accepted.
            QTest::keyPress(&d, Qt::Key_Control, Qt::ControlModifier);
            EXPECT_EQ(d.editing(), ShortcutAction::home);
            QTest::keyRelease(&d, Qt::Key_Control);
            QTest::keyClick(&d, Qt::Key_F5);
            EXPECT_FALSE(d.editing());
            EXPECT_EQ(d.message(), "");
            EXPECT_EQ(root->phones().settings().shortcuts.value(2), 116);
            EXPECT_EQ(shown(&d, "Inicio")->accessibleDescription(), "F5");

            // The same shortcut again on its own action is accepted.
            ASSERT_TRUE(press(&d, "Grabar o detener"));
            QTest::keyPress(&d, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyClick(&d, Qt::Key_R, Qt::ControlModifier);
            EXPECT_FALSE(d.editing());
            EXPECT_EQ(root->phones().settings().shortcuts.value(0), 338);

            // Escape stops editing and stores nothing.
            ASSERT_TRUE(press(&d, "Atrás"));
            QTest::keyClick(&d, Qt::Key_Escape);
            EXPECT_FALSE(d.editing());
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(root->phones().settings().shortcuts.value(3), 322);

            // "Restablecer" while a row is being edited.
            ASSERT_TRUE(press(&d, "Pantalla completa"));
            ASSERT_TRUE(press(&d, "Restablecer"));
            EXPECT_FALSE(d.editing());
            EXPECT_EQ(root->phones().settings().shortcuts, defaults);
        },
        "Listo"));
    ASSERT_TRUE(waitFor([&] { return !core.calls("ajustes").empty(); }));
    const auto last = core.calls("ajustes").back().args.value("atajos").toList();
    EXPECT_EQ(last.size(), 5);
    EXPECT_EQ(last.value(0).toInt(), 338);
    EXPECT_EQ(last.value(2).toInt(), 328);
    bool sawF5 = false;
    for (const auto& c : core.calls("ajustes")) {
        sawF5 = sawF5 || c.args.value("atajos").toList().value(2).toInt() == 116;
    }
    EXPECT_TRUE(sawF5);
    EXPECT_EQ(savedFile().value("atajos").toArray().size(), 5);
}

// A settings file edited by hand: the screen shows the defaults for what it
// cannot take, and the next save writes a valid file that keeps what it took.
TEST_F(ToolsScreens, AHandEditedSettingsFile) {
    launch({1280, 800}, R"({
        "ladoCorto": "720", "fps": 1000, "bitrate": -5, "h265": "sí", "mkv": true,
        "carpeta": ["x"], "toques": false, "encima": 0, "atajos": [338, 338, 328, 322, 122],
        "desconocida": {"a": 1}, "wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": 7},
        "ZS8": {"ip": "fe80::1"}, "ZS7": "10.0.0.7"}
    })");
    SettingsScreen* s = settingsScreen();
    ASSERT_TRUE(s);
    EXPECT_EQ(find<ListRow>(s, "Resolución máxima")->currentLabel(), "1080p");
    EXPECT_EQ(find<ListRow>(s, "Cuadros por segundo")->currentLabel(), "60 fps");
    EXPECT_EQ(find<ListRow>(s, "Calidad (bitrate)")->currentLabel(), "8 Mbps");
    EXPECT_EQ(find<ListRow>(s, "Códec")->currentLabel(), "H.264");
    EXPECT_EQ(find<ListRow>(s, "Formato")->currentLabel(), "MKV");
    EXPECT_FALSE(find<SwitchRow>(s, "Mostrar toques y gestos")->value());
    EXPECT_TRUE(find<SwitchRow>(s, "Ventana siempre encima")->value());
    EXPECT_EQ(find<ButtonRow>(s, "Atajo para grabar")->buttonText(), "Ctrl + R");

    ASSERT_TRUE(choose(s, "Cuadros por segundo", "90 fps"));
    const QJsonObject saved = savedFile();
    QStringList keys = saved.keys();
    keys.sort();
    QStringList expected{"ladoCorto",     "fps",
                         "bitrate",       "h265",
                         "mkv",           "carpeta",
                         "toques",        "audio",
                         "controlar",     "portapapeles",
                         "apagar",        "despierto",
                         "historial",     "abrirAlConectar",
                         "encima",        "conWindows",
                         "buscarVersion", "atajos",
                         "wifi"};
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(saved.value("fps").toInt(), 90);
    EXPECT_EQ(saved.value("ladoCorto").toInt(), 1080);
    EXPECT_EQ(saved.value("mkv"), true);
    EXPECT_EQ(saved.value("toques"), false);
    EXPECT_EQ(saved.value("carpeta"), "");
    EXPECT_EQ(saved.value("atajos").toArray(), (QJsonArray{338, 339, 328, 322, 122}));
    const QJsonObject wifi = saved.value("wifi").toObject();
    EXPECT_EQ(wifi.keys(), QStringList{"ZS9"});
    EXPECT_EQ(wifi.value("ZS9").toObject().value("nombre"), "7");
}

// ---------------------------------------------------------------- about

TEST_F(ToolsScreens, AboutDialogCreditsAndLicences) {
    launch();
    SettingsScreen* s = settingsScreen();
    ASSERT_TRUE(s);
    ASSERT_TRUE(withDialog(s, build_info::appTitle(), [&](QDialog& d) {
        const QStringList shown = texts(&d);
        EXPECT_TRUE(shown.contains(build_info::appTitle()));
        EXPECT_TRUE(shown.filter("Hecho por ").size() == 1);
        EXPECT_TRUE(shown.contains("Usa estos programas libres"));
        // This build has no update key: the dialog says packages are not signature-checked.
        EXPECT_TRUE(
            shown.contains("Actualizaciones: esta versión no comprueba firmas, solo la "
                           "suma SHA-256 que anuncia el servidor."));
        EXPECT_TRUE(shown.filter(QRegularExpression("^FFmpeg 5\\.")).size() == 1);
        EXPECT_TRUE(shown.contains("Inter"));
        // The adb beside the program names its version.
        EXPECT_TRUE(waitFor([&] {
            return texts(&d).filter(QRegularExpression(R"(^ADB \(platform-tools\) \d)")).size() ==
                   1;
        }));
        d.grab().save(capturas() + "/acerca-de.png");

        const QString ffmpeg = texts(&d).filter(QRegularExpression("^FFmpeg 5\\.")).value(0);
        ASSERT_TRUE(withDialog(&d, "Licencia " + ffmpeg, [&](QDialog& licence) {
            auto* lines = licence.findChild<QListWidget*>("lineasLicencia");
            ASSERT_TRUE(lines);
            EXPECT_EQ(lines->size(), QSize(640, 420));
            const QStringList expected = licenceLines(":/assets/licencias/ffmpeg.txt");
            ASSERT_EQ(lines->count(), expected.size());
            EXPECT_EQ(lines->item(0)->text(), expected[0]);
            licence.grab().save(capturas() + "/licencia-ffmpeg.png");
        }));

        bool qtPage = false;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ticker.stop();
                qtPage = box->text().contains("Qt");
                box->accept();
            }
        });
        ticker.start();
        ASSERT_TRUE(press(&d, "Otras licencias"));
        EXPECT_TRUE(waitFor([&] { return qtPage; }));
    }));
}

// ---------------------------------------------------------------- phones

class ToolsWithPhones : public ToolsScreens {
  protected:
    void SetUp() override {
        ToolsScreens::SetUp();
        core.followAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

TEST_F(ToolsWithPhones, PhoneInfoFromTheSimulatorAndCaptureOnceConnected) {
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    const QString serial = QString::fromStdString(sim.serial());
    core.onlySerials = {serial};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(serial);
        return t && t->connected() && !t->hardwareSerial.isEmpty();
    }));
    ToolsScreen* s = toolsScreen();
    ASSERT_TRUE(s);
    EXPECT_TRUE(showsText(s, "Funciones extra del teléfono, desde el PC."));
    EXPECT_EQ(enabledButtons(s),
              (std::vector<bool>{true, true, true, true, true, true, false, false, true}));
    takeScreenshot("herramientas-telefono-1280x800");

    // What "Elegir APK" hands to the transfer service: the card's status line
    // follows the newest install.
    QTemporaryDir apks;
    const QString apk = apks.filePath("juego.apk");
    QFile file(apk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK apk");
    file.close();
    root->phones().installApks(serial, {apk});
    ASSERT_TRUE(waitFor([&] { return showsText(toolsScreen(), "Instalada: juego.apk"); }))
        << installStatus(root->phones().transfers()).first.toStdString();

    ASSERT_TRUE(withDialog(s, "Ver detalles", [&](QDialog& dialog) {
        auto& d = dynamic_cast<PhoneInfoDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), "Pixel Sim");
        ASSERT_TRUE(waitFor([&] { return d.rows().has_value(); }));
        QStringList names;
        for (const auto& [name, value] : *d.rows()) {
            names << name;
            // The dialog shows the rows on a later turn of the loop.
            EXPECT_TRUE(waitFor([&] { return texts(&d).contains(value); })) << name.toStdString();
        }
        EXPECT_EQ(names, (QStringList{"Modelo", "Android", "Parche de seguridad", "Batería",
                                      "Temperatura", "Almacenamiento", "Memoria", "Pantalla",
                                      "Apps instaladas", "Encendido hace", "Conexión"}));
        const auto value = [&](const QString& name) {
            for (const auto& [n, v] : *d.rows()) {
                if (n == name) {
                    return v;
                }
            }
            return QString();
        };
        EXPECT_EQ(value("Modelo"), "Google · Pixel_Sim");
        EXPECT_EQ(value("Android"), "14");
        EXPECT_EQ(value("Pantalla"), "360 × 800");
        EXPECT_EQ(value("Conexión"), "USB");
        EXPECT_TRUE(value("Batería").contains(QRegularExpression(R"(^\d+ %)")));
        EXPECT_TRUE(value("Temperatura").endsWith(" °C"));
        EXPECT_TRUE(value("Almacenamiento").contains(" libres de "));
        bool isNumber = false;
        value("Apps instaladas").toInt(&isNumber);
        EXPECT_TRUE(isNumber);
        d.grab().save(capturas() + "/info-telefono.png");
    }));

    // A phone that does not answer: the placeholder.
    auto gone = std::make_shared<Phone>();
    gone->serial = "emulator-5584";
    gone->state = "device";
    {
        PhoneInfoDialog d(root->phones(), gone, window.get());
        EXPECT_TRUE(showsText(&d, "Leyendo…"));
        ASSERT_TRUE(waitFor([&] { return d.rows().has_value(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(d.rows()->isEmpty());
        EXPECT_TRUE(showsText(&d, "El teléfono no respondió. Inténtalo otra vez."));
        d.grab().save(capturas() + "/info-sin-respuesta.png");
    }

    // A phone on no Wi-Fi network: the service's reason, in amber, and the
    // button back for another try.
    ASSERT_TRUE(withDialog(screen<ToolsScreen>(), "Activar", [&](QDialog& dialog) {
        auto& d = dynamic_cast<WifiDialog&>(dialog);
        ASSERT_TRUE(press(&d, "Activar en Pixel Sim"));
        ASSERT_TRUE(waitFor([&] { return !d.busy(); }, std::chrono::seconds(20)));
        EXPECT_EQ(d.message(),
                  "El teléfono no está en una red Wi-Fi. Conéctalo a la misma red del PC.");
        EXPECT_TRUE(d.messageIsError());
        EXPECT_TRUE(waitFor([&] { return showsText(&d, d.message()); }));
        QAbstractButton* again = shown(&d, "Activar en Pixel Sim");
        EXPECT_TRUE(again && again->isEnabled());
        d.grab().save(capturas() + "/wifi-error.png");
    }));
    EXPECT_TRUE(root->phones().settings().wifi.isEmpty());

    // "Capturar" with no window open: the mirror opens, the screenshot follows.
    core.forget();
    ASSERT_TRUE(press(screen<ToolsScreen>(), "Capturar"));
    ASSERT_TRUE(waitFor([&] { return core.calls("capturar").size() == 1; }));
    EXPECT_EQ(core.all().front().method, "abrir");
    EXPECT_EQ(core.calls("capturar")[0].args.value("serial"), serial);
}

TEST_F(ToolsWithPhones, DevicesDialogWithTwoPhones) {
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    zelvo::test::PhoneSim first(adb, o);
    ASSERT_TRUE(first.start());
    o.serial = "ZSIM0002";
    o.model = "Galaxy_Sim";
    o.extraArgs = {"--marketname", "Galaxy Sim"};
    zelvo::test::PhoneSim second(adb, o);
    ASSERT_TRUE(second.start());
    const QString a = QString::fromStdString(first.serial());
    const QString b = QString::fromStdString(second.serial());
    core.onlySerials = {a, b};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] { return root->phones().connectedPhones().size() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(b);
        return t && t->name == "Galaxy Sim";
    }));
    ToolsScreen* s = toolsScreen();
    ASSERT_TRUE(s);
    ASSERT_TRUE(withDialog(s, "Ver dispositivos", [&](QDialog& d) {
        const QString current = root->phones().actual()->serial;
        const QString other = current == a ? b : a;
        const auto row = [&](const QString& serial) {
            QWidget* found = nullptr;
            waitFor([&] {
                for (QWidget* w : d.findChildren<QWidget*>()) {
                    if (w->accessibleName() == serial && w->isVisibleTo(&d)) {
                        found = w;
                    }
                }
                return found != nullptr;
            });
            return found;
        };
        ASSERT_TRUE(row(current) && row(other));
        EXPECT_TRUE(showsText(row(current), "USB · elegido en la ventana principal"));
        EXPECT_TRUE(showsText(row(other), "USB"));
        EXPECT_FALSE(button(row(current), "Elegir"));
        d.grab().save(capturas() + "/dispositivos-dos.png");

        ASSERT_TRUE(press(row(other), "Elegir"));
        ASSERT_TRUE(waitFor([&] {
            return row(other) && showsText(row(other), "USB · elegido en la ventana principal");
        }));
        EXPECT_FALSE(button(row(other), "Elegir"));
        EXPECT_TRUE(button(row(current), "Elegir"));

        core.forget();
        ASSERT_TRUE(press(row(current), "Abrir"));
        ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));
        EXPECT_EQ(core.calls("abrir")[0].args.value("serial"), current);
        ASSERT_TRUE(press(row(other), "Abrir"));
        ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 2; }));
        EXPECT_EQ(core.calls("abrir")[1].args.value("serial"), other);
        ASSERT_TRUE(press(row(other), "Grabar"));
        ASSERT_TRUE(waitFor([&] { return core.calls("grabar").size() == 1; }));
        EXPECT_EQ(core.calls("grabar")[0].args.value("serial"), other);
        core.send(
            contract::RecordingEvent{other.toStdString(), contract::RecordingState::preparing, ""});
        ASSERT_TRUE(waitFor([&] {
            return row(other) &&
                   showsText(row(other), "USB · elegido en la ventana principal · grabando") &&
                   button(row(other), "Detener");
        }));
        d.grab().save(capturas() + "/dispositivos-grabando.png");
    }));
}

TEST_F(ToolsWithPhones, WifiDialogActivatesAndForgetsAPhone) {
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    o.wifi = true;
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    const QString usb = QString::fromStdString(sim.serial());
    const QString network = QString::fromStdString(sim.wifiIp()) + ":5555";
    core.onlySerials = {usb, network};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(usb);
        return t && t->connected() && !t->hardwareSerial.isEmpty();
    }));
    ToolsScreen* s = toolsScreen();
    ASSERT_TRUE(s);
    ASSERT_TRUE(withDialog(s, "Activar", [&](QDialog& dialog) {
        auto& d = dynamic_cast<WifiDialog&>(dialog);
        EXPECT_TRUE(waitFor([&] {
            return showsText(&d,
                             "Úsalo en redes de confianza: mientras está activo, el teléfono "
                             "acepta conexiones de depuración de la red, aunque pide permiso "
                             "a los equipos nuevos.");
        }));
        ASSERT_TRUE(press(&d, "Activar en Pixel Sim"));
        EXPECT_TRUE(d.busy());
        EXPECT_EQ(d.message(), "Activando… la imagen se corta unos segundos.");
        EXPECT_TRUE(waitFor([&] { return showsText(&d, d.message()); }));
        Button* activating = button<Button>(&d, "Activar en Pixel Sim");
        EXPECT_TRUE(activating && !activating->isEnabled());
        d.grab().save(capturas() + "/wifi-activando.png");
        ASSERT_TRUE(waitFor([&] { return !d.busy(); }, std::chrono::seconds(30)));
        EXPECT_EQ(d.message(), "Listo. Ya puedes desconectar el cable.");
        EXPECT_FALSE(d.messageIsError());
        ASSERT_TRUE(waitFor(
            [&] { return showsText(&d, "Conectado · " + QString::fromStdString(sim.wifiIp())); }));
        // Its twin answers over Wi-Fi now: no second activation is offered.
        EXPECT_FALSE(button(&d, "Activar en Pixel Sim"));
        d.grab().save(capturas() + "/wifi-activo.png");

        ASSERT_TRUE(press(&d, "Desactivar Pixel Sim"));
        ASSERT_TRUE(waitFor([&] { return !showsText(&d, "Pixel Sim"); }));
        EXPECT_TRUE(root->phones().settings().wifi.isEmpty());
    }));
    EXPECT_TRUE(root->phones().settings().wifi.isEmpty());
}

}  // namespace
}  // namespace zelvo::app
