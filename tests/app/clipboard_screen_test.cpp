// The "Portapapeles" section over a fake native core: its switches, the
// phones taking part and the history rows.
#include "app/screens/clipboard_screen.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "tests/app/screen_fixture.h"

namespace zelvo::app {
namespace {

using test::button;
using test::press;
using test::ScreensTest;
using test::showsText;
using test::waitFor;

TEST(ClipboardRows, AgesInWholeUnits) {
    const struct {
        qint64 seconds;
        const char* age;
    } cases[] = {{0, "Hace un momento"},        {59, "Hace un momento"}, {60, "Hace 1 min"},
                 {59 * 60 + 59, "Hace 59 min"}, {3600, "Hace 1 h"},      {61 * 60, "Hace 1 h"},
                 {25 * 3600, "Hace 25 h"}};
    for (const auto& c : cases)
        EXPECT_EQ(clipboardAge(c.seconds), c.age) << c.seconds;
}

TEST(ClipboardRows, OneLineFromTheFirst300Characters) {
    EXPECT_EQ(oneLinePreview("hola\n\n  mundo\t!\r\n"), "hola mundo ! ");
    const QString longText = QString("a").repeated(299) + "\n" + QString("b").repeated(700);
    EXPECT_EQ(oneLinePreview(longText), QString("a").repeated(299) + " ");
}

class ClipboardScreenTest : public ScreensTest {
  protected:
    // The section on screen, once the shell has rebuilt it.
    ClipboardScreen* openSection(QSize size = {1280, 800}, const QByteArray& settings = {}) {
        launch(size, settings);
        root->goToSection(ZelvoMirrorApp::kClipboardSection);
        ClipboardScreen* s = nullptr;
        waitFor([&] { return (s = screen<ClipboardScreen>()) != nullptr; });
        return s;
    }
    ClipboardScreen* current() {
        QCoreApplication::processEvents();
        return screen<ClipboardScreen>();
    }
    // The one-line texts on screen: phone titles and history previews.
    QStringList lines() {
        QStringList out;
        // The controls carry no meta-object of their own: look them up by type.
        for (QWidget* w : current()->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<OneLineText*>(w))
                out << t->text();
        return out;
    }
    bool showsWidgetNamed(const QString& name) {
        for (QWidget* w : current()->findChildren<QWidget*>())
            if (w->accessibleName() == name && w->isVisibleTo(current()))
                return true;
        return false;
    }
};

TEST_F(ClipboardScreenTest, EmptyHistoryAndBothSwitches) {
    ClipboardScreen* s = openSection();
    ASSERT_TRUE(s);
    for (const char* text :
         {"Portapapeles",
          "Lo que copias en el PC o en un teléfono se puede pegar en todos los demás.",
          "Aún no hay nada copiado", "Historial",
          "Se copian textos y enlaces. Cada teléfono participa mientras su ventana está abierta. "
          "Las contraseñas copiadas desde un gestor no se envían solas."})
        EXPECT_TRUE(showsText(s, text)) << text;
    // Only where a program sees the clipboard only with focus.
    EXPECT_EQ(showsText(s,
                        "En este escritorio (Wayland) un programa solo ve el portapapeles "
                        "mientras tiene el foco: lo que copies en otro programa llega al "
                        "teléfono al volver a su ventana, o con Ctrl+V en ella."),
              QGuiApplication::platformName() == "wayland");
    EXPECT_FALSE(button(s, "Borrar historial")->isEnabled());
    auto* sync = button(s, "Sincronización automática");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->isChecked());
    takeScreenshot("portapapeles-vacio");

    // Off: stored and sent to the open sessions; the subtitle follows.
    sync->click();
    ASSERT_TRUE(waitFor([&] { return !root->phones().settings().clipboard; }));
    EXPECT_FALSE(button(current(), "Sincronización automática")->isChecked());
    auto* history = button(current(), "Guardar historial");
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isChecked());
    takeScreenshot("portapapeles-apagado");
}

TEST_F(ClipboardScreenTest, OneRowPerConnectedPhone) {
    core.autoSessions = false;
    openSection({1280, 800}, R"({"abrirAlConectar": false})");  // only the button opens
    core.devices({{"falso-1", "device", "Pixel_7"},
                  {"falso-2", "device", "Galaxy_S23"},
                  {"falso-3", "unauthorized", "Moto_G"}});
    core.session("falso-1", contract::SessionState::connected);
    ASSERT_TRUE(waitFor([&] { return lines().contains("Galaxy S23"); }));
    EXPECT_EQ(lines(), (QStringList{"Pixel 7", "Galaxy S23"}))
        << "an unauthorized phone is not listed";
    EXPECT_TRUE(showsText(current(), "Compartiendo"));
    QAbstractButton* open = button(current(), "Abrir ventana");
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isEnabled());
    takeScreenshot("portapapeles-telefonos");

    press(current(), "Abrir ventana");
    ASSERT_TRUE(waitFor([&] { return core.calls("abrir").size() == 1; }));
    EXPECT_EQ(core.calls("abrir")[0].args.value("serial").toString(), "falso-2");

    // Sync off: nothing closes, the open phone reads "Apagado".
    core.forget();
    press(current(), "Sincronización automática");
    ASSERT_TRUE(waitFor([&] { return showsText(current(), "Apagado"); }));
    EXPECT_FALSE(showsText(current(), "Compartiendo"));
    ASSERT_EQ(core.calls("opciones").size(), 1u);
    EXPECT_EQ(core.calls("opciones")[0].args.value("portapapeles"), QVariant(false));
    EXPECT_TRUE(core.calls("cerrar").empty());
}

TEST_F(ClipboardScreenTest, HistoryRowsCopyAgainAndClear) {
    core.autoSessions = false;
    openSection();
    core.devices({{"falso-1", "device", "Pixel_7"}});
    QString thousand;
    for (int i = 0; i < 100; ++i)
        thousand += QString("línea %1\n").arg(i, 3, 10, QChar(u'0'));  // 10 characters each
    ASSERT_EQ(thousand.size(), 1000);
    using contract::ClipboardOrigin;
    core.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::phone, "hola\n\nmundo"});
    core.send(contract::ClipboardEvent{"", ClipboardOrigin::phone, thousand.toStdString()});
    core.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::pc, " https://example.org/a "});
    ASSERT_TRUE(waitFor([&] { return lines().size() == 4; }));
    EXPECT_EQ(lines(), (QStringList{"Pixel 7", " https://example.org/a ", oneLinePreview(thousand),
                                    "hola mundo"}));
    EXPECT_EQ(oneLinePreview(thousand).size(), 300);
    EXPECT_TRUE(showsText(current(), "Hace un momento · enlace"));
    EXPECT_TRUE(showsText(current(), "Hace un momento · texto"));
    // The rows are laid out on the next turns of the loop.
    for (const char* chip : {"PC → todos", "Teléfono → todos", "Pixel 7 → todos"})
        EXPECT_TRUE(waitFor([&] { return showsWidgetNamed(chip); })) << chip;
    EXPECT_TRUE(button(current(), "Borrar historial")->isEnabled());
    takeScreenshot("portapapeles-historial");

    // "Copiar de nuevo" on the second row puts the whole text on the clipboard.
    QList<QAbstractButton*> copies;
    for (QAbstractButton* b : current()->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Copiar de nuevo")
            copies << b;
    ASSERT_EQ(copies.size(), 3);
    copies[1]->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), thousand);

    press(current(), "Borrar historial");
    ASSERT_TRUE(waitFor([&] { return showsText(current(), "Aún no hay nada copiado"); }));
    EXPECT_FALSE(button(current(), "Borrar historial")->isEnabled());

    // Switching the history off empties it at once and keeps it empty.
    core.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::phone, "otra"});
    ASSERT_TRUE(waitFor([&] { return lines().contains("otra"); }));
    press(current(), "Guardar historial");
    ASSERT_TRUE(waitFor([&] { return showsText(current(), "Aún no hay nada copiado"); }));
    core.send(contract::ClipboardEvent{"falso-1", ClipboardOrigin::phone, "y otra"});
    QTest::qWait(200);
    EXPECT_TRUE(showsText(current(), "Aún no hay nada copiado"));
}

TEST_F(ClipboardScreenTest, CardsSideBySideFrom780Wide) {
    openSection({1280, 800});
    ASSERT_TRUE(waitFor([&] { return current()->sideBySide(); }));
    core.send(contract::ClipboardEvent{"", contract::ClipboardOrigin::pc, "un texto copiado"});
    ASSERT_TRUE(waitFor([&] { return lines().contains("un texto copiado"); }));
    takeScreenshot("portapapeles-1280x800");
    window->resize(960, 600);  // the screen is 960 - 240 (menu) wide: too narrow
    ASSERT_TRUE(waitFor([&] { return !current()->sideBySide(); }));
    takeScreenshot("portapapeles-960x600");
}

}  // namespace
}  // namespace zelvo::app
