// The tray icon, the autostart entry and the pickers.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "core/window/start_at_login.h"
#include "core/window/tray_icon.h"
#include "tests/core/plugin/plugin_fixture.h"

namespace zelvo::test {
namespace {

TEST(StartAtLoginTest, ExecLineQuotesTheWholeProgramPath) {
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/usr/bin/zelvo_mirror", R"(Exec="/usr/bin/zelvo_mirror" --bandeja)"},
        {"/opt/Zelvo Mirror/zelvo_mirror", R"(Exec="/opt/Zelvo Mirror/zelvo_mirror" --bandeja)"},
        // ", `, $ and \ are escaped inside the quotes, and every backslash once
        // more as a desktop string; % is doubled.
        {R"(/home/a"b/$HOME/x\y/100%/z`w)",
         R"(Exec="/home/a\\"b/\\$HOME/x\\\\y/100%%/z\\`w" --bandeja)"},
    };
    for (const auto& c : cases) {
        const QString entry = autostartEntry(c.path);
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n")) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\n" + c.exec + "\n")) << entry.toStdString();
    }
    EXPECT_TRUE(autostartEntry("/opt/z\nExec=rm -rf ~").isEmpty());  // no line can be injected
    EXPECT_TRUE(autostartEntry("").isEmpty());
}

TEST(StartAtLoginTest, WritesAndRemovesTheEntryInTheUserAutostartFolder) {
    const QString path = autostartEntryPath();
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/zelvo-mirror.desktop");
    ASSERT_TRUE(setStartAtLogin(true, "/opt/Zelvo Mirror/zelvo_mirror"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), autostartEntry("/opt/Zelvo Mirror/zelvo_mirror"));
    EXPECT_TRUE(setStartAtLogin(false, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(setStartAtLogin(false, {}));  // already gone: not an error
    EXPECT_FALSE(setStartAtLogin(true, "/bad\npath"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TrayIconTest, MenuOpensTheProgramOrQuits) {
    int opened = 0;
    int quit = 0;
    TrayIcon tray([&] { ++opened; }, [&] { ++quit; });
    const auto actions = tray.menu().actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Abrir Zelvo Mirror");
    EXPECT_EQ(tray.menu().defaultAction(), actions[0]);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Salir");
    EXPECT_FALSE(tray.shown());
    tray.setShown(true);
    EXPECT_TRUE(tray.shown());
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
}

// Answers the next modal file dialog: picks `names` in `folder` (no names:
// the folder itself) or cancels when `cancel` is set.
void answerNextDialog(const QString& folder, const QStringList& names, QString* title,
                      bool cancel = false) {
    QTimer::singleShot(50, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            answerNextDialog(folder, names, title, cancel);
            return;
        }
        *title = dialog->windowTitle();
        if (cancel) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        QStringList quoted;
        for (const QString& name : names)
            quoted << '"' + name + '"';
        dialog->selectFile(quoted.join(' '));
        static_cast<QDialog*>(dialog)->accept();
        // The dialog lists the folder in the background; until it has, it
        // refuses files it does not know yet and stays open: try again.
        if (dialog->isVisible())
            answerNextDialog(folder, names, title, cancel);
    });
}

// Disabled: driving the real QFileDialog hangs now and then (the dialog
// neither takes the answer nor closes); seen in the full suite under load.
// To be rewritten without the timer-driven answer.
class PickerTest : public PluginFixture {};

TEST_F(PickerTest, DISABLED_ElegirApkAnswersTheChosenFilesInOrderOrNothing) {
    QTemporaryDir folder;
    for (const char* name : {"c.apk", "a.apk", "b.apk"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    QString title;
    answerNextDialog(folder.path(), {"c.apk", "a.apk", "b.apk"}, &title);
    const EncodableValue chosen = callOk("elegirApk");
    EXPECT_EQ(title, "Elegir APK para instalar");
    EXPECT_EQ(chosen, EncodableValue(EncodableList{folder.filePath("c.apk").toStdString(),
                                                   folder.filePath("a.apk").toStdString(),
                                                   folder.filePath("b.apk").toStdString()}));
    answerNextDialog(folder.path(), {}, &title, true);
    EXPECT_EQ(callOk("elegirApk"), EncodableValue(EncodableList{}));
}

TEST_F(PickerTest, DISABLED_ElegirCarpetaAnswersTheChosenFolderOrEmpty) {
    QTemporaryDir folder;
    QString title;
    answerNextDialog(folder.path(), {}, &title);
    const EncodableValue chosen = callOk("elegirCarpeta");
    EXPECT_EQ(chosen, EncodableValue(folder.path().toStdString()))
        << (chosen.getIf<std::string>() ? *chosen.getIf<std::string>() : "?");
    EXPECT_EQ(title, "Carpeta para las grabaciones");
    answerNextDialog(folder.path(), {}, &title, true);
    EXPECT_EQ(callOk("elegirCarpeta"), EncodableValue(""));
}

}  // namespace
}  // namespace zelvo::test
