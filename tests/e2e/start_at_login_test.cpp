// The settings screen's start-at-login row over the real native core: the
// tray call writes the desktop's autostart entry, and removes it again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "app/screens/settings_screen.h"
#include "app/services/phones_service.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using app::test::waitFor;

TEST(StartAtLogin, TheSettingsRowWritesAndRemovesTheAutostartEntry) {
    test::PrivateHome home;
    QWidget mainWindow;
    engine::MessengerHub hub;
    auto registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &mainWindow);
    PluginSetup setup;
    setup.trackDevices = false;  // no adb here
    setup.programPath = "/opt/Zelvo Mirror/zelvo_mirror";
    setup.trayAvailable = [] { return false; };
    registrar->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup)));
    auto core = std::make_unique<app::ZelvoCore>(hub.uiSide());
    app::Settings settings;
    settings.load(home.filePath("ajustes.json"));
    {
        app::PhonesService phones(settings, *core);
        app::SettingsScreen screen(phones);
        const QString entry = home.filePath("XDG_CONFIG_HOME") + "/autostart/zelvo-mirror.desktop";
        for (const bool on : {true, false}) {
            QAbstractButton* row = nullptr;
            for (auto* b : screen.findChildren<QAbstractButton*>()) {
                row = b->accessibleName() == "Iniciar con el sistema" ? b : row;
            }
            ASSERT_TRUE(row);
            row->click();
            EXPECT_EQ(settings.startAtLogin, on);
            ASSERT_TRUE(waitFor([&] { return QFile::exists(entry) == on; }));
            if (on) {
                QFile f(entry);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(
                    f.readAll().contains("Exec=\"/opt/Zelvo Mirror/zelvo_mirror\" --bandeja\n"));
            }
        }
    }
    core.reset();
    registrar.reset();
}

}  // namespace
}  // namespace zelvo
