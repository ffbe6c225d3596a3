// The tray icon, the autostart entry and the pickers.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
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
    int noTray = 0;
    bool trayThere = true;
    TrayIcon tray([&] { ++opened; }, [&] { ++quit; }, [&] { ++noTray; }, [&] { return trayThere; });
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
    EXPECT_TRUE(tray.usable());
    EXPECT_EQ(noTray, 0);
}

// A wanted icon with no tray to show it is not usable, and its owner hears
// so at once; hiding it (or a tray appearing) ends that.
TEST(TrayIconTest, WithoutATrayTheIconIsNotUsableAndSaysSo) {
    int noTray = 0;
    bool trayThere = false;
    TrayIcon tray([] {}, [] {}, [&] { ++noTray; }, [&] { return trayThere; });
    tray.setShown(true);
    EXPECT_TRUE(tray.shown());
    EXPECT_FALSE(tray.usable());
    EXPECT_EQ(noTray, 1);
    trayThere = true;
    EXPECT_TRUE(tray.usable());
    tray.setShown(false);
    EXPECT_FALSE(tray.usable());
    EXPECT_EQ(noTray, 1);
}

// Answers the modal file dialogs that open while it lives: picks `names` in
// `folder` (no names: the folder itself) or cancels. The dialog lists a
// folder in the background and refuses, with a message box, files it has not
// listed yet, so it answers only once the listing is complete; any message
// box is dismissed. Whatever is still open after ten seconds is cancelled,
// so a dialog that will not take the answer fails the test instead of
// hanging it.
class DialogAnswerer {
  public:
    DialogAnswerer(QString folder, QStringList names, bool cancel = false)
        : folder_(std::move(folder)), names_(std::move(names)), cancel_(cancel) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(20);
        deadline_.start();
    }
    const QString& title() const { return title_; }

  private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible())
            return;
        title_ = dialog->windowTitle();
        if (cancel_ || deadline_.hasExpired(10000)) {
            dialog->reject();
            return;
        }
        if (QDir(dialog->directory()) != QDir(folder_)) {
            dialog->setDirectory(folder_);
            return;
        }
        if (!listed(*dialog))
            return;
        QStringList quoted;
        for (const QString& name : names_)
            quoted << '"' + name + '"';
        // The dialog leaves its file name field alone while that has focus.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(quoted.join(' '));
        static_cast<QDialog*>(dialog)->accept();
    }
    // True once the dialog's model has read the whole folder.
    bool listed(const QFileDialog& dialog) const {
        const auto* model = dialog.findChild<QFileSystemModel*>();
        if (model == nullptr)
            return false;
        const QModelIndex index = model->index(folder_);
        return index.isValid() && !model->canFetchMore(index) &&
               model->rowCount(index) >= names_.size();
    }

    QString folder_;
    QStringList names_;
    bool cancel_;
    QString title_;
    QTimer timer_;
    QElapsedTimer deadline_;
};

class PickerTest : public PluginFixture {};

TEST_F(PickerTest, ElegirApkAnswersTheChosenFilesInOrderOrNothing) {
    QTemporaryDir folder;
    for (const char* name : {"c.apk", "a.apk", "b.apk"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    {
        const DialogAnswerer answer(folder.path(), {"c.apk", "a.apk", "b.apk"});
        const EncodableValue chosen = callOk("elegirApk");
        EXPECT_EQ(answer.title(), "Elegir APK para instalar");
        EXPECT_EQ(chosen, EncodableValue(EncodableList{folder.filePath("c.apk").toStdString(),
                                                       folder.filePath("a.apk").toStdString(),
                                                       folder.filePath("b.apk").toStdString()}));
    }
    const DialogAnswerer cancel(folder.path(), {}, true);
    EXPECT_EQ(callOk("elegirApk"), EncodableValue(EncodableList{}));
}

TEST_F(PickerTest, ElegirCarpetaAnswersTheChosenFolderOrEmpty) {
    QTemporaryDir folder;
    {
        const DialogAnswerer answer(folder.path(), {});
        const EncodableValue chosen = callOk("elegirCarpeta");
        EXPECT_EQ(chosen, EncodableValue(folder.path().toStdString()))
            << (chosen.getIf<std::string>() ? *chosen.getIf<std::string>() : "?");
        EXPECT_EQ(answer.title(), "Carpeta para las grabaciones");
    }
    const DialogAnswerer cancel(folder.path(), {}, true);
    EXPECT_EQ(callOk("elegirCarpeta"), EncodableValue(""));
}

}  // namespace
}  // namespace zelvo::test
