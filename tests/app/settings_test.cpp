#include "app/services/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

namespace zelvo::app {
namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("Zelvo Mirror/ajustes.json");
    QDir().mkpath(dir.filePath("Zelvo Mirror"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

Settings loadedOnce(const QByteArray& content) {
    QTemporaryDir dir;
    Settings a;
    a.load(writeFile(dir, content));
    return a;
}

TEST(Settings, DefaultsAndTheFileLocationFollowXdgConfigHome) {
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-prueba");
    EXPECT_EQ(Settings::defaultFile(), "/tmp/xdg-prueba/Zelvo Mirror/ajustes.json");
    qunsetenv("XDG_CONFIG_HOME");
    const Settings a;
    EXPECT_EQ(a.quality(), Quality::balanced);
    EXPECT_EQ(a.shortcuts, (QList<int>{338, 339, 328, 322, 122}));
}

// Each key is taken on its own; an unacceptable value keeps the default.
TEST(Settings, ReadsEachKeyOnItsOwn) {
    struct Case {
        const char* json;
        std::function<bool(const Settings&)> check;
    } cases[] = {
        {R"({"fps": 45})", [](const Settings& a) { return a.fps == 60; }},
        {R"({"fps": 90})", [](const Settings& a) { return a.fps == 90; }},
        {R"({"fps": 90.5})", [](const Settings& a) { return a.fps == 60; }},
        {R"({"fps": "90"})", [](const Settings& a) { return a.fps == 60; }},
        {R"({"ladoCorto": 0})", [](const Settings& a) { return a.shortSide == 0; }},
        {R"({"ladoCorto": 480})", [](const Settings& a) { return a.shortSide == 1080; }},
        {R"({"bitrate": 24000000})", [](const Settings& a) { return a.bitrate == 24000000; }},
        {R"({"bitrate": 7000000})", [](const Settings& a) { return a.bitrate == 8000000; }},
        {R"({"h265": 1})", [](const Settings& a) { return !a.h265; }},
        {R"({"h265": true, "toques": false})",
         [](const Settings& a) { return a.h265 && !a.touches; }},
        {R"({"carpeta": 5})", [](const Settings& a) { return a.folder.isEmpty(); }},
        {R"({"carpeta": "/home/ana/Vídeos"})",
         [](const Settings& a) { return a.folder == "/home/ana/Vídeos"; }},
        {R"({"atajos": [338, 339, 328, 322]})",
         [](const Settings& a) {
             return a.shortcuts == QList<int>{338, 339, 328, 322, 122};
         }},
        {R"({"atajos": [323, 339, 328, 322, 122]})",  // Ctrl + C refused by check 4
         [](const Settings& a) {
             return a.shortcuts == QList<int>{338, 339, 328, 322, 122};
         }},
        {R"({"atajos": [339, 339, 328, 322, 122]})",  // the same code twice
         [](const Settings& a) { return a.shortcuts[0] == 338; }},
        {R"({"atajos": [850, 339, 328, 322, 113]})",  // Ctrl+Shift+R, F2
         [](const Settings& a) {
             return a.shortcuts == QList<int>{850, 339, 328, 322, 113};
         }},
        {R"({"wifi": {"A1": {"ip": "300.1.1.1", "nombre": "Pixel"}}})",
         [](const Settings& a) {
             return a.wifi.value("A1") == WifiPhone{"300.1.1.1", "Pixel"};
         }},
        {R"({"wifi": {"A1": {"ip": "fe80::1", "nombre": "Pixel"}, "B2": {"ip": "10.0.0.2"}}})",
         [](const Settings& a) {
             return a.wifi.size() == 1 && a.wifi.value("B2") == WifiPhone{"10.0.0.2", ""};
         }},
        {R"({"wifi": {"A1": {"ip": "10.0.0.2", "nombre": 7}, "B2": "10.0.0.3"}})",
         [](const Settings& a) { return a.wifi.size() == 1 && a.wifi.value("A1").name == "7"; }},
        {R"({"wifi": []})", [](const Settings& a) { return a.wifi.isEmpty(); }},
        {"not json", [](const Settings& a) { return a.fps == 60 && a.openOnConnect; }},
        {"[1, 2]", [](const Settings& a) { return a.fps == 60; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.check(loadedOnce(c.json))) << c.json;
    }
}

TEST(Settings, MissingFileKeepsDefaultsAndRemembersThePath) {
    QTemporaryDir dir;
    Settings a;
    a.load(dir.filePath("nada/ajustes.json"));
    EXPECT_EQ(a.fps, 60);
    a.fps = 30;
    ASSERT_TRUE(a.save());  // creates the folder with its parents
    Settings b;
    b.load(dir.filePath("nada/ajustes.json"));
    EXPECT_EQ(b.fps, 30);
}

TEST(Settings, WritesKeysInOrderIndentedByTwoAndReadsThemBack) {
    QTemporaryDir dir;
    Settings a;
    a.load(dir.filePath("Zelvo Mirror/ajustes.json"));
    a.folder = "/tmp/con \"comillas\"";
    a.wifi.insert("ZSIM0001", {"192.168.1.18", "Pixel Sim"});
    ASSERT_TRUE(a.save());
    QFile f(a.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(
        text.startsWith("{\n  \"ladoCorto\": 1080,\n  \"fps\": 60,\n  \"bitrate\": 8000000,"))
        << text.constData();
    EXPECT_TRUE(text.contains("  \"atajos\": [\n    338,\n    339,"));
    EXPECT_TRUE(
        text.contains("  \"wifi\": {\n    \"ZSIM0001\": {\n      \"ip\": \"192.168.1.18\","));
    const QStringList keys{"ladoCorto",     "fps",
                           "bitrate",       "h265",
                           "mkv",           "carpeta",
                           "toques",        "audio",
                           "controlar",     "portapapeles",
                           "apagar",        "despierto",
                           "historial",     "abrirAlConectar",
                           "encima",        "conWindows",
                           "buscarVersion", "atajos",
                           "wifi"};
    qsizetype before = -1;
    for (const QString& key : keys) {
        const qsizetype pos = text.indexOf(("\n  \"" + key + "\":").toUtf8());
        EXPECT_GT(pos, before) << key.toStdString();
        before = pos;
    }
    Settings b;
    b.load(a.file());
    EXPECT_EQ(b.text(), text);
    EXPECT_FALSE(QFile::exists(a.file() + ".nuevo"));
}

// The file's order, then each new phone at the end: the reconnection pass
// and the file follow it, never the serial numbers' alphabetical order.
TEST(Settings, RememberedWifiPhonesKeepTheirStoredOrder) {
    // The serial numbers in the order the written file lists them.
    const auto writtenKeys = [](const Settings& a) {
        const QByteArray text = a.text();
        QList<std::pair<qsizetype, QString>> positions;
        for (const QString key : {"ZS9", "AB1", "MÑ5", "AA0"}) {
            const qsizetype pos = text.indexOf(("\n    \"" + key + "\": {").toUtf8());
            if (pos >= 0) {
                positions.append({pos, key});
            }
        }
        std::sort(positions.begin(), positions.end());
        QStringList rank;
        for (const auto& [pos, key] : positions) {
            rank << key;
        }
        return rank;
    };
    Settings a;
    a.read(R"({"wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": "Último"},
                         "AB1" : {"ip": "10.0.0.1", "nombre": {"x": [1, "}"]}},
                         "M\u00d15": {"ip": "10.0.0.5"}}})");
    EXPECT_EQ(writtenKeys(a), (QStringList{"ZS9", "AB1", "MÑ5"}));
    a.wifi.insert("AA0", {"10.0.0.10", "Nuevo"});
    a.wifi.insert("ZS9", {"10.0.0.19", "Último"});  // known: keeps its place
    EXPECT_EQ(writtenKeys(a), (QStringList{"ZS9", "AB1", "MÑ5", "AA0"}));
    EXPECT_EQ(a.wifi.value("ZS9").ip, "10.0.0.19");
    EXPECT_EQ(a.wifi.value("AB1").name, R"({
  "x": [
    1,
    "}"
  ]
})");

    Settings b;
    b.read(a.text());
    EXPECT_EQ(b.text(), a.text());
}

TEST(Settings, FailedWriteKeepsThePreviousFileWhole) {
    QTemporaryDir dir;
    Settings a;
    a.load(dir.filePath("Zelvo Mirror/ajustes.json"));
    ASSERT_TRUE(a.save());
    const QByteArray before = a.text();
    // A folder where ".nuevo" should go makes the write fail midway.
    QDir().mkpath(a.file() + ".nuevo");
    a.fps = 120;
    EXPECT_FALSE(a.save());
    QFile f(a.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Deleted while running: the next change writes a complete new file.
    QDir(a.file() + ".nuevo").removeRecursively();
    QFile::remove(a.file());
    ASSERT_TRUE(a.save());
    Settings b;
    b.load(a.file());
    EXPECT_EQ(b.fps, 120);
}

// The file names the user's phones and their addresses: no one else reads it.
TEST(Settings, TheFileIsTheUsersAlone) {
    QTemporaryDir dir;
    Settings a;
    a.load(dir.filePath("Zelvo Mirror/ajustes.json"));
    QFile::remove(a.file() + ".nuevo");
    ASSERT_TRUE(a.save());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(a.file()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(a.file()) & QFileDevice::ReadOwner);
}

TEST(Settings, NothingIsWrittenBeforeLoading) {
    const Settings a;
    EXPECT_FALSE(a.save());
}

TEST(Settings, QualityPresetIsTheFirstWhoseThreeValuesMatch) {
    Settings a;
    a.shortSide = 720;
    a.bitrate = 5000000;
    EXPECT_EQ(a.quality(), Quality::smooth);
    a.fps = 120;
    EXPECT_EQ(a.quality(), std::nullopt);
    a.shortSide = 0;
    a.bitrate = 16000000;
    EXPECT_EQ(a.quality(), Quality::maximum);
}

TEST(Shortcuts, TextOfACode) {
    EXPECT_EQ(shortcutText(338), "Ctrl + R");
    EXPECT_EQ(shortcutText(122), "F11");
    EXPECT_EQ(shortcutText(0x100 | 0x200 | 49), "Ctrl + Shift + 1");
    EXPECT_EQ(shortcutText(112), "F1");
}

TEST(Shortcuts, ErrorChecksInOrder) {
    const QList<int> currentOnes{338, 339, 328, 322, 122};
    struct Case {
        int code;
        ShortcutAction action;
        std::optional<QString> error;
    } cases[] = {
        {0x100 | 32, ShortcutAction::record, "Usa una letra, un número o F1 a F12."},
        {0x100 | 124, ShortcutAction::record, "Usa una letra, un número o F1 a F12."},
        {121, ShortcutAction::fullScreen, "F10 la usa el sistema."},
        {0x100 | 121, ShortcutAction::fullScreen, "F10 la usa el sistema."},
        {82, ShortcutAction::record, "Las letras y números necesitan Ctrl."},
        {0x200 | 50, ShortcutAction::record, "Las letras y números necesitan Ctrl."},
        {0x100 | 67, ShortcutAction::record, "Ctrl + C se usa para copiar, pegar o deshacer."},
        {0x300 | 90, ShortcutAction::record,
         "Ctrl + Shift + Z se usa para copiar, pegar o deshacer."},
        {339, ShortcutAction::record, "Ya se usa para «Captura de pantalla»."},
        {122, ShortcutAction::home, "Ya se usa para «Pantalla completa»."},
        {338, ShortcutAction::record, std::nullopt},
        {123, ShortcutAction::fullScreen, std::nullopt},
        {0x200 | 115, ShortcutAction::back, std::nullopt},
        {0x100 | 48, ShortcutAction::back, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutError(c.code, c.action, currentOnes), c.error) << c.code;
    }
}

}  // namespace
}  // namespace zelvo::app
