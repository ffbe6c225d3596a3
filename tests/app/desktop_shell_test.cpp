// The main window used as on a desktop: a real window manager (openbox) on
// the test's display and keyboard and mouse input sent through the X server
// (XTEST), as a user's devices send it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include "app/shared/app_frame.h"
#include "app/shell/keyboard_navigation.h"
#include "app/theme/theme.h"
#include "tests/app/screen_fixture.h"
#include "tests/support/desktop_session.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app::test {
namespace {

using zelvo::test::DesktopSession;

// The app tests' main draws offscreen unless a platform is chosen before it
// runs: these cases need the X server's windows, input and window manager.
// (Listing the cases at build time has no display: it stays offscreen.)
const bool kOnTheXServer = [] {
    if (getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}();

bool nearColour(QRgb pixel, const QColor& colour, int tolerance = 40) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <=
           tolerance;
}

// The share of the ring's path (2 px inside the rectangle) drawn in the
// accent.
double accentOnOutline(const QImage& image, const QRect& r) {
    int accent = 0, all = 0;
    for (int x = r.left() + 10; x < r.right() - 10; ++x)
        for (int y : {r.top() + 1, r.bottom() - 1}) {
            ++all;
            accent += nearColour(image.pixel(x, y), theme::focusRing) ? 1 : 0;
        }
    for (int y = r.top() + 10; y < r.bottom() - 10; ++y)
        for (int x : {r.left() + 1, r.right() - 1}) {
            ++all;
            accent += nearColour(image.pixel(x, y), theme::focusRing) ? 1 : 0;
        }
    return all ? double(accent) / all : 0;
}

// The share of the ring's band (the 5 px inside the rectangle's edge) whose
// pixels changed between two pictures: the ring shows even on a control
// that is itself drawn in the accent.
double changedBand(const QImage& before, const QImage& after, const QRect& r) {
    int changed = 0, all = 0;
    const auto look = [&](int x, int y) {
        ++all;
        const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
        changed += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                               std::abs(qBlue(a) - qBlue(b)) >
                           40
                       ? 1
                       : 0;
    };
    for (int x = r.left() + 10; x < r.right() - 10; ++x)
        for (int d = 0; d < 5; ++d) {
            look(x, r.top() + d);
            look(x, r.bottom() - d);
        }
    return all ? double(changed) / all : 0;
}

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return {};
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && w->accessibleName().isEmpty())
        return b->text();
    return w->accessibleName();
}

class DesktopShellTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        if (!desktop.ready())
            GTEST_SKIP() << desktop.problem().toStdString();
    }
    // The program on screen with the keyboard focus on its window.
    void start(QSize size = {1100, 700}) {
        launch(size);
        ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->isActiveWindow(); }));
        DesktopSession::settle(200);
    }
    QPoint global(QWidget* w, QPoint at) const { return w->mapToGlobal(at); }
    QAbstractButton* menuRow(const QString& name) { return button(root.get(), name); }
    void saveGrab(const QImage& image, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + "/capturas";
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
    }

    // Opens the window-modal dialog of the button `opener` and runs body in
    // it; closes what is still open after.
    void inDialog(const QString& opener, const std::function<void(QDialog*)>& body) {
        bool ran = false;
        QTimer::singleShot(300, [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && DesktopSession::waitUntil([&] { return dialog->isActiveWindow(); }))
                body(dialog);
            else
                ADD_FAILURE() << "no active dialog";
            if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                still->reject();
        });
        button(root.get(), opener)->click();
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return ran; }));
    }

    DesktopSession desktop;
};

TEST_F(DesktopShellTest, EveryTabStopShowsARingInTheAccent) {
    start();
    const QImage before = DesktopSession::grab(*window);
    saveGrab(before, "teclado-sin-foco");
    QStringList visited;
    for (int press = 0; press < 12; ++press) {
        desktop.key("Tab");
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(window->isAncestorOf(focused));
        ASSERT_TRUE(DesktopSession::waitUntil(
            [&] { return KeyboardNavigation::install().ring() != nullptr; }, 1000));
        DesktopSession::settle(60);
        const QImage after = DesktopSession::grab(*window);
        const QRect place(focused->mapTo(window.get(), QPoint(0, 0)), focused->size());
        EXPECT_GT(accentOnOutline(after, place), 0.6) << focusName().toStdString();
        EXPECT_GT(changedBand(before, after, place), 0.25) << focusName().toStdString();
        visited << focusName();
        if (press == 3)
            saveGrab(after, "teclado-foco");
    }
    EXPECT_TRUE(visited.contains("Dispositivo")) << visited.join(", ").toStdString();
    // A mouse press ends the keyboard's turn: the ring goes.
    desktop.click(global(window.get(), {600, 300}));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return KeyboardNavigation::install().ring() == nullptr; }, 1000));
}

TEST_F(DesktopShellTest, TheAddPhoneDialogShowsTheRingToo) {
    start();
    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return button(root.get(), "Agregar teléfono") != nullptr; }));
    DesktopSession::settle(200);
    inDialog("Agregar teléfono", [&](QDialog* dialog) {
        const QImage before = DesktopSession::grab(*dialog);
        for (int press = 0; press < 3; ++press) {
            desktop.key("Tab");
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && dialog->isAncestorOf(focused));
            DesktopSession::settle(60);
            const QImage after = DesktopSession::grab(*dialog);
            const QRect place(focused->mapTo(dialog, QPoint(0, 0)), focused->size());
            EXPECT_GT(accentOnOutline(after, place), 0.6) << focusName().toStdString();
            EXPECT_GT(changedBand(before, after, place), 0.25) << focusName().toStdString();
        }
        saveGrab(DesktopSession::grab(*dialog), "teclado-agregar");
        desktop.key("Escape");
        EXPECT_TRUE(DesktopSession::waitUntil(
            [&] { return QApplication::activeModalWidget() == nullptr; }));
    });
}

// The six-digit form opens below the code: it comes into view, ready to type.
TEST_F(DesktopShellTest, ThePairingFormScrollsIntoViewWhenItOpens) {
    start();
    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return button(root.get(), "Agregar teléfono") != nullptr; }));
    DesktopSession::settle(200);
    inDialog("Agregar teléfono", [&](QDialog* dialog) {
        const QString opener = "¿No puedes escanear? Usa un código de 6 números";
        QAbstractButton* link = button(dialog, opener);
        ASSERT_NE(link, nullptr);
        auto* scroll = dialog->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(link);
        DesktopSession::settle(100);
        desktop.click(link->mapToGlobal(QPoint(20, link->height() / 2)));
        QWidget* code = nullptr;
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            for (QWidget* w : dialog->findChildren<QLineEdit*>())
                if (w->accessibleName() == "Código" && w->isVisible())
                    code = w;
            return code != nullptr;
        }));
        DesktopSession::settle(200);
        const QRect viewport(scroll->viewport()->mapToGlobal(QPoint(0, 0)),
                             scroll->viewport()->size());
        const QRect field(code->mapToGlobal(QPoint(0, 0)), code->size());
        EXPECT_TRUE(viewport.contains(field));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "Dirección IP y puerto");
        saveGrab(DesktopSession::grab(*dialog), "agregar-codigo");
    });
}

// Enter, the keypad's Enter and Space all open the focused section.
TEST_F(DesktopShellTest, EnterAndSpaceActivateTheFocusedButton) {
    start();
    const struct {
        const char* key;
        const char* row;
        int section;
    } cases[] = {
        {"Return", "Herramientas", 5}, {"KP_Enter", "Ajustes", 6}, {"space", "Portapapeles", 3}};
    for (const auto& c : cases) {
        root->goToSection(0);
        menuRow(c.row)->setFocus(Qt::TabFocusReason);
        desktop.key(c.key);
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return root->section() == c.section; }))
            << c.key;
    }
}

// Arrows walk the menu; choosing a section, and every status change after
// it, leave the focus on the chosen row, never on the window controls.
TEST_F(DesktopShellTest, ArrowsWalkTheMenuAndRebuildsKeepTheFocus) {
    start();
    menuRow("Dispositivo")->setFocus(Qt::TabFocusReason);
    desktop.key("Down");
    desktop.key("Down");
    EXPECT_EQ(focusName(), "Fotos y videos");
    desktop.key("Up");
    EXPECT_EQ(focusName(), "Archivos");
    desktop.key("Down");
    desktop.key("Down");
    desktop.key("Down");
    desktop.key("Return");
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return root->section() == 4; }));
    EXPECT_EQ(focusName(), "Grabaciones");
    for (const char* state : {"device", "offline", "unauthorized"}) {
        core.devices({{"falso-1", state, "Pixel_7"}});
        DesktopSession::settle(150);
        EXPECT_EQ(focusName(), "Grabaciones") << state;
        EXPECT_TRUE(KeyboardNavigation::install().ring() != nullptr) << state;
    }
    // The keys a user goes on with act on the page, not on the window.
    desktop.key("Up");
    desktop.key("space");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return root->section() == 3; }));
    EXPECT_EQ(focusName(), "Portapapeles");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->isMaximized());
}

// A focused control of a screen that stays keeps the focus through a
// status change; one of a screen made anew passes it to its successor.
TEST_F(DesktopShellTest, FocusInsideAScreenSurvivesStatusChanges) {
    start();
    root->goToSection(ZelvoMirrorApp::kSettingsSection);
    DesktopSession::settle(150);
    menuRow("Ajustes")->setFocus(Qt::TabFocusReason);
    desktop.key("Tab");
    QWidget* inScreen = QApplication::focusWidget();
    ASSERT_TRUE(inScreen && root->screen()->isAncestorOf(inScreen));
    core.devices({{"falso-1", "device", "Pixel_7"}});
    DesktopSession::settle(200);
    EXPECT_EQ(QApplication::focusWidget(), inScreen);
}

TEST_F(DesktopShellTest, CtrlQQuitsAndF1ShowsTheShortcuts) {
    start();
    // The help is modal to the main window: it is read, then closed.
    QString title;
    QTimer::singleShot(400, [&] {
        auto* help = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!help || !DesktopSession::waitUntil([&] { return help->isActiveWindow(); }))
            return;
        title = help->windowTitle();
        desktop.key("Escape");
    });
    desktop.key("F1");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, "Escribir desde el PC");
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(core.calls("salir").empty());
    desktop.key("ctrl+q");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return core.calls("salir").size() == 1; }));
}

TEST_F(DesktopShellTest, EdgesAndCornersResizeWithTheResizeCursors) {
    start();
    const struct {
        QPoint at;  // in the window, from its size: -1 is the last pixel
        Qt::CursorShape cursor;
        QPoint by;
        QSize grows;
    } cases[] = {
        {{-2, -2}, Qt::SizeFDiagCursor, {60, 40}, {60, 40}},
        {{-2, 300}, Qt::SizeHorCursor, {-50, 0}, {-50, 0}},
        {{500, -2}, Qt::SizeVerCursor, {0, 30}, {0, 30}},
        {{2, 300}, Qt::SizeHorCursor, {-40, 0}, {40, 0}},
    };
    for (const auto& c : cases) {
        const QSize size = window->size();
        const QPoint at(c.at.x() < 0 ? size.width() + c.at.x() : c.at.x(),
                        c.at.y() < 0 ? size.height() + c.at.y() : c.at.y());
        desktop.moveTo(global(window.get(), at) + QPoint(1, 1));
        desktop.moveTo(global(window.get(), at));
        EXPECT_EQ(window->windowHandle()->cursor().shape(), c.cursor);
        desktop.drag(global(window.get(), at), global(window.get(), at) + c.by);
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return window->size() == size + c.grows; }))
            << window->size().width() << "x" << window->size().height();
    }
    // Inside, the cursor is the widgets' again.
    desktop.moveTo(global(window.get(), {600, 300}));
    EXPECT_NE(window->windowHandle()->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(DesktopShellTest, TitleBarDoubleClicksMaximiseAndRestoreEveryTime) {
    start();
    const QPoint bar = global(window.get(), {400, 20});
    for (int round = 0; round < 6; ++round) {
        const bool wasMaximized = window->isMaximized();
        desktop.doubleClick(window->isMaximized() ? global(window.get(), {400, 20}) : bar);
        EXPECT_TRUE(DesktopSession::waitUntil([&] {
            return window->isMaximized() != wasMaximized;
        })) << "round "
            << round;
        DesktopSession::settle(250);  // not a triple click
    }
}

TEST_F(DesktopShellTest, ADragMovesAndAMaximisedWindowComesBackUnderThePointer) {
    start({1000, 640});
    const QPoint from = window->pos();
    desktop.drag(global(window.get(), {400, 20}),
                 global(window.get(), {400, 20}) + QPoint(-80, 50));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return window->pos() == from + QPoint(-80, 50); }))
        << window->pos().x() << "," << window->pos().y();

    window->showMaximized();
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->isMaximized(); }));
    DesktopSession::settle(200);
    const QPoint grip = global(window.get(), {900, 20});
    desktop.drag(grip, grip + QPoint(100, 200));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return !window->isMaximized(); }));
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        return window->geometry().contains(grip + QPoint(100, 200)) && window->width() == 1000;
    })) << window->geometry().x()
        << "," << window->geometry().y();
}

TEST_F(DesktopShellTest, TheSidebarShowsTheRowUnderThePointer) {
    start();
    QAbstractButton* row = menuRow("Herramientas");
    const QPoint inRow(row->width() - 12, row->height() / 2);  // beside the label
    const QPoint where = row->mapTo(window.get(), inRow);
    desktop.moveTo(global(window.get(), {600, 300}));
    const QRgb idle = DesktopSession::grab(*window).pixel(where);
    desktop.moveTo(global(row, inRow));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return row->underMouse(); }));
    DesktopSession::settle(80);
    const QRgb hovered = DesktopSession::grab(*window).pixel(where);
    EXPECT_TRUE(nearColour(idle, theme::panel, 4));
    EXPECT_TRUE(nearColour(hovered, theme::hover, 4));
    EXPECT_GE(std::abs(qRed(hovered) - qRed(idle)) + std::abs(qGreen(hovered) - qGreen(idle)) +
                  std::abs(qBlue(hovered) - qBlue(idle)),
              30);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(DesktopShellTest, TheTaskListGetsTheAppSymbolAtEverySize) {
    start();
    const QString sizes = desktop.iconSizes(*window);
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(sizes.split(' ').contains(size)) << size << " in " << sizes.toStdString();
}

// A Wi-Fi phone whose connection drops stays listed by adb as "offline":
// the status line follows within seconds instead of still saying
// "Conectado por Wi-Fi".
class DesktopShellWithAdb : public DesktopShellTest {
  protected:
    void SetUp() override {
        DesktopShellTest::SetUp();
        core.followAdb();
    }
    zelvo::test::IsolatedAdbServer adb;
};

TEST_F(DesktopShellWithAdb, AnOfflineWifiPhoneIsNoLongerShownConnected) {
    zelvo::test::PhoneSim::Options o;
    o.kind = zelvo::test::PhoneSim::Options::Kind::Listen;
    o.screen = "360x800";
    zelvo::test::PhoneSim sim(adb, o);
    ASSERT_TRUE(sim.start());
    core.onlySerials = {QString::fromStdString(sim.serial())};
    launch({1100, 700}, R"({"abrirAlConectar": false})");
    EXPECT_TRUE(waitFor([&] { return state() == "Conectado por Wi-Fi"; }));
    ASSERT_TRUE(sim.command("unplug"));
    ASSERT_TRUE(sim.waitForAdbState("offline"));
    EXPECT_TRUE(waitFor([&] { return state() == "Sin dispositivo"; }, std::chrono::seconds(5)))
        << state().toStdString();
    ASSERT_TRUE(sim.command("plug"));
    EXPECT_TRUE(waitFor([&] { return state() == "Conectado por Wi-Fi"; }, std::chrono::seconds(20)))
        << state().toStdString();
}

}  // namespace
}  // namespace zelvo::app::test
