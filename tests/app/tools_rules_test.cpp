// The rules behind the tools and settings screens and the about dialog:
// the phone-info rows read from what a phone answers (also when it answers
// badly), sizes, shortcut codes of key presses, the shortened folder, the
// shortcuts line, the credits and the licence files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/screens/about_dialog.h"
#include "app/screens/settings_screen.h"
#include "app/screens/shortcut_editor.h"
#include "app/screens/tools_screen.h"
#include "app/services/phone_details.h"
#include "app/services/transfers.h"

namespace zelvo::app {
namespace {

const QString kMarker = "@0123456789abcdef";

// The eight parts of the details script's answer, joined as the phone prints them.
QString answer(const QStringList& parts) {
    return parts.join("\n" + kMarker + "\n");
}

const QString kBattery =
    "Current Battery Service state:\n  AC powered: false\n  USB powered: true\n  status: 2\n"
    "  health: 2\n  present: true\n  level: 87\n  scale: 100\n  voltage: 4100\n"
    "  temperature: 315\n  technology: Li-ion\n";
const QString kDf = "/dev/block/dm-5  117000000 42000000 75000000  36% /data";

Phone cablePhone() {
    Phone t;
    t.serial = "emulator-5554";
    t.state = "device";
    t.android = "14";
    t.width = 1080;
    t.height = 2400;
    return t;
}

TEST(PhoneDetails, EveryRowFromAWholeAnswer) {
    const QString out = answer({kBattery, kDf, "2024-05-01", "37", "MemTotal:        7812345 kB",
                                "Pixel_Sim", "Google", "200000.52 190000.10"});
    const QList<DetailRow> expected{
        {"Modelo", "Google · Pixel_Sim"},
        {"Android", "14"},
        {"Parche de seguridad", "2024-05-01"},
        {"Batería", "87 % · cargando"},
        {"Temperatura", "31,5 °C"},
        {"Almacenamiento", "72 GB libres de 112 GB"},
        {"Memoria", "7,5 GB"},
        {"Pantalla", "1080 × 2400"},
        {"Apps instaladas", "37"},
        {"Encendido hace", "2 días"},
        {"Conexión", "USB"},
    };
    EXPECT_EQ(readDetails(cablePhone(), out, kMarker), expected);
}

// A phone that answers badly loses the rows it got wrong, never the dialog.
TEST(PhoneDetails, BadAnswersLeaveTheirRowsOut) {
    EXPECT_TRUE(readDetails(cablePhone(), "", kMarker).isEmpty());
    EXPECT_TRUE(readDetails(cablePhone(), answer({kBattery, kDf, "x"}), kMarker).isEmpty());

    Phone wifi = cablePhone();
    wifi.serial = "192.168.1.18:5555";
    wifi.android.reset();
    wifi.width = 0;
    const QString huge = "99999999999999999999999999";
    const QString out =
        answer({"  level: abc\n  temperature: " + huge + "\n  status: 5", "/data 1 2", "", huge,
                "MemTotal: " + huge + " kB", "", "", "-5 3"});
    const QList<DetailRow> expected{{"Modelo", ""}, {"Conexión", "Wi-Fi local (192.168.1.18)"}};
    EXPECT_EQ(readDetails(wifi, out, kMarker), expected);

    // Full battery, cold phone, hours of uptime, storage fields that are not numbers.
    const QString other = answer({"  status: 5\n  level: 100\n  temperature: -52",
                                  "/data big 1 2 3", "", "0", "", "Moto", "", "7300.2"});
    const QList<DetailRow> rows = readDetails(cablePhone(), other, kMarker);
    EXPECT_TRUE(rows.contains(DetailRow{"Batería", "100 % · llena"}));
    EXPECT_TRUE(rows.contains(DetailRow{"Temperatura", "-5,2 °C"}));
    EXPECT_TRUE(rows.contains(DetailRow{"Encendido hace", "2 h"}));
    EXPECT_TRUE(rows.contains(DetailRow{"Apps instaladas", "0"}));
    EXPECT_TRUE(rows.contains(DetailRow{"Modelo", "Moto"}));
    for (const auto& [name, value] : rows) {
        EXPECT_NE(name, "Almacenamiento");
        EXPECT_NE(name, "Memoria");
    }
}

// The separator is new for every query: a model named with it cannot shift the parts.
TEST(PhoneDetails, AModelCannotPoseAsTheSeparator) {
    const QString out = answer({kBattery, kDf, "", "3", "", "a@@b@@c", "Google", "10"});
    EXPECT_TRUE(
        readDetails(cablePhone(), out, kMarker).contains(DetailRow{"Modelo", "Google · a@@b@@c"}));
}

TEST(PhoneDetails, ByteSizes) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},
        {1536, "2 KB"},      {1048575, "1024 KB"},   {1572864, "1,5 MB"},
        {10485760, "10 MB"}, {1073741824, "1,0 GB"}, {int64_t{120} << 30, "120 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(sizeText(bytes), text) << bytes;
    }
}

TEST(ShortcutEditorRules, CodeOfAKeyPress) {
    const std::tuple<int, Qt::KeyboardModifiers, int> cases[] = {
        {Qt::Key_R, Qt::ControlModifier, 338},
        {Qt::Key_G, Qt::ShiftModifier, 0x200 + 'G'},
        {Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier, 0x300 + '5'},
        {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F12, Qt::ControlModifier, 0x100 + 123},
        {Qt::Key_F13, Qt::NoModifier, 0},
        {Qt::Key_Space, Qt::ControlModifier, 0x100},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const auto& [key, modifiers, code] : cases) {
        EXPECT_EQ(shortcutCode(key, modifiers), code) << key;
    }
    // A key that is neither a letter, a digit nor F1-F12 is refused with the first rule.
    EXPECT_EQ(shortcutError(shortcutCode(Qt::Key_Space, Qt::ControlModifier),
                            ShortcutAction::record, {338, 339, 328, 322, 122}),
              "Usa una letra, un número o F1 a F12.");
}

TEST(SettingsScreenRules, ShortenedFolder) {
    EXPECT_EQ(shortenedFolder("/home/ana/Videos/Grabaciones"), "Videos/Grabaciones");
    EXPECT_EQ(shortenedFolder("/Grabaciones"), "/Grabaciones");
    EXPECT_EQ(shortenedFolder("/media/x"), "media/x");
    EXPECT_EQ(shortenedFolder(""), "");
}

TEST(ToolsScreenRules, ShortcutsLineAndColumns) {
    EXPECT_EQ(shortcutsLine({338, 339, 328, 322, 122}),
              "Ctrl + R grabar, Ctrl + S captura, Ctrl + H inicio, Ctrl + B atrás, F11 pantalla "
              "completa.");
    EXPECT_TRUE(shortcutsLine({0x100 + 'G', 339, 328, 322, 122}).startsWith("Ctrl + G grabar"));
    EXPECT_EQ(toolColumns(659), 2);
    EXPECT_EQ(toolColumns(660), 3);
}

TEST(AboutDialog, CreditsNameTheVersionsInUse) {
    EXPECT_EQ(readAdbVersion("Android Debug Bridge version 1.0.41\nVersion 29.0.6-debian\n"
                             "Installed as /usr/lib/android-sdk/platform-tools/adb\n"),
              "29.0.6-debian");
    EXPECT_EQ(readAdbVersion(""), "");
    EXPECT_EQ(readAdbVersion("Version <b>x</b> y\n"), "");

    const std::vector<Credit> all = credits("29.0.6-debian");
    QStringList names;
    for (const Credit& c : all) {
        names << c.name;
        EXPECT_FALSE(licenceLines(c.licence).isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(c.project.isEmpty());
    }
    ASSERT_GE(names.size(), 6);
    const QString ffmpeg = names.filter("FFmpeg").value(0);
    EXPECT_TRUE(ffmpeg.startsWith("FFmpeg 5.")) << ffmpeg.toStdString();
    EXPECT_TRUE(names.contains("ADB (platform-tools) 29.0.6-debian"));
    EXPECT_TRUE(names.contains("Qt " + QString(qVersion())));
    EXPECT_TRUE(names.filter("QCoro 0.").size() == 1);
    EXPECT_TRUE(names.contains("Inter"));
    // This build ships no phone-side video server of its own: no credit for one.
    EXPECT_TRUE(names.filter("servidor").isEmpty());
}

TEST(AboutDialog, LicenceLinesLoseTrailingBlanks) {
    const QStringList ffmpeg = licenceLines(":/assets/licencias/ffmpeg.txt");
    EXPECT_GT(ffmpeg.size(), 100);
    EXPECT_TRUE(ffmpeg.join('\n').contains("GNU GENERAL PUBLIC LICENSE"));
    QTemporaryDir dir;
    QFile f(dir.filePath("l.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("uno  \t\r\n\ndos \n");
    f.close();
    EXPECT_EQ(licenceLines(dir.filePath("l.txt")), (QStringList{"uno", "", "dos"}));
    EXPECT_TRUE(licenceLines(dir.filePath("falta.txt")).isEmpty());
}

}  // namespace
}  // namespace zelvo::app
