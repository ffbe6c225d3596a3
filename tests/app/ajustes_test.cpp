#include "app/services/ajustes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

namespace zelvo::app {
namespace {

QString escribirArchivo(const QTemporaryDir& dir, const QByteArray& contenido) {
    const QString ruta = dir.filePath("Zelvo Mirror/ajustes.json");
    QDir().mkpath(dir.filePath("Zelvo Mirror"));
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenido);
    return ruta;
}

Ajustes cargado(const QByteArray& contenido) {
    QTemporaryDir dir;
    Ajustes a;
    a.cargar(escribirArchivo(dir, contenido));
    return a;
}

TEST(Ajustes, DefaultsAndTheFileLocationFollowXdgConfigHome) {
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-prueba");
    EXPECT_EQ(Ajustes::porDefecto(), "/tmp/xdg-prueba/Zelvo Mirror/ajustes.json");
    qunsetenv("XDG_CONFIG_HOME");
    const Ajustes a;
    EXPECT_EQ(a.calidad(), Calidad::equilibrado);
    EXPECT_EQ(a.atajos, (QList<int>{338, 339, 328, 322, 122}));
}

// Each key is taken on its own; an unacceptable value keeps the default.
TEST(Ajustes, ReadsEachKeyOnItsOwn) {
    struct Caso {
        const char* json;
        std::function<bool(const Ajustes&)> comprobar;
    } casos[] = {
        {R"({"fps": 45})", [](const Ajustes& a) { return a.fps == 60; }},
        {R"({"fps": 90})", [](const Ajustes& a) { return a.fps == 90; }},
        {R"({"fps": 90.5})", [](const Ajustes& a) { return a.fps == 60; }},
        {R"({"fps": "90"})", [](const Ajustes& a) { return a.fps == 60; }},
        {R"({"ladoCorto": 0})", [](const Ajustes& a) { return a.ladoCorto == 0; }},
        {R"({"ladoCorto": 480})", [](const Ajustes& a) { return a.ladoCorto == 1080; }},
        {R"({"bitrate": 24000000})", [](const Ajustes& a) { return a.bitrate == 24000000; }},
        {R"({"bitrate": 7000000})", [](const Ajustes& a) { return a.bitrate == 8000000; }},
        {R"({"h265": 1})", [](const Ajustes& a) { return !a.h265; }},
        {R"({"h265": true, "toques": false})",
         [](const Ajustes& a) { return a.h265 && !a.toques; }},
        {R"({"carpeta": 5})", [](const Ajustes& a) { return a.carpeta.isEmpty(); }},
        {R"({"carpeta": "/home/ana/Vídeos"})",
         [](const Ajustes& a) { return a.carpeta == "/home/ana/Vídeos"; }},
        {R"({"atajos": [338, 339, 328, 322]})",
         [](const Ajustes& a) {
             return a.atajos == QList<int>{338, 339, 328, 322, 122};
         }},
        {R"({"atajos": [323, 339, 328, 322, 122]})",  // Ctrl + C refused by check 4
         [](const Ajustes& a) {
             return a.atajos == QList<int>{338, 339, 328, 322, 122};
         }},
        {R"({"atajos": [339, 339, 328, 322, 122]})",  // the same code twice
         [](const Ajustes& a) { return a.atajos[0] == 338; }},
        {R"({"atajos": [850, 339, 328, 322, 113]})",  // Ctrl+Shift+R, F2
         [](const Ajustes& a) {
             return a.atajos == QList<int>{850, 339, 328, 322, 113};
         }},
        {R"({"wifi": {"A1": {"ip": "300.1.1.1", "nombre": "Pixel"}}})",
         [](const Ajustes& a) {
             return a.wifi.value("A1") == TelefonoWifi{"300.1.1.1", "Pixel"};
         }},
        {R"({"wifi": {"A1": {"ip": "fe80::1", "nombre": "Pixel"}, "B2": {"ip": "10.0.0.2"}}})",
         [](const Ajustes& a) {
             return a.wifi.size() == 1 && a.wifi.value("B2") == TelefonoWifi{"10.0.0.2", ""};
         }},
        {R"({"wifi": {"A1": {"ip": "10.0.0.2", "nombre": 7}, "B2": "10.0.0.3"}})",
         [](const Ajustes& a) { return a.wifi.size() == 1 && a.wifi.value("A1").nombre == "7"; }},
        {R"({"wifi": []})", [](const Ajustes& a) { return a.wifi.isEmpty(); }},
        {"not json", [](const Ajustes& a) { return a.fps == 60 && a.abrirAlConectar; }},
        {"[1, 2]", [](const Ajustes& a) { return a.fps == 60; }},
    };
    for (const Caso& c : casos) {
        EXPECT_TRUE(c.comprobar(cargado(c.json))) << c.json;
    }
}

TEST(Ajustes, MissingFileKeepsDefaultsAndRemembersThePath) {
    QTemporaryDir dir;
    Ajustes a;
    a.cargar(dir.filePath("nada/ajustes.json"));
    EXPECT_EQ(a.fps, 60);
    a.fps = 30;
    ASSERT_TRUE(a.guardar());  // creates the folder with its parents
    Ajustes b;
    b.cargar(dir.filePath("nada/ajustes.json"));
    EXPECT_EQ(b.fps, 30);
}

TEST(Ajustes, WritesKeysInOrderIndentedByTwoAndReadsThemBack) {
    QTemporaryDir dir;
    Ajustes a;
    a.cargar(dir.filePath("Zelvo Mirror/ajustes.json"));
    a.carpeta = "/tmp/con \"comillas\"";
    a.wifi.insert("ZSIM0001", {"192.168.1.18", "Pixel Sim"});
    ASSERT_TRUE(a.guardar());
    QFile f(a.archivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_TRUE(
        texto.startsWith("{\n  \"ladoCorto\": 1080,\n  \"fps\": 60,\n  \"bitrate\": 8000000,"))
        << texto.constData();
    EXPECT_TRUE(texto.contains("  \"atajos\": [\n    338,\n    339,"));
    EXPECT_TRUE(
        texto.contains("  \"wifi\": {\n    \"ZSIM0001\": {\n      \"ip\": \"192.168.1.18\","));
    const QStringList claves{"ladoCorto",     "fps",
                             "bitrate",       "h265",
                             "mkv",           "carpeta",
                             "toques",        "audio",
                             "controlar",     "portapapeles",
                             "apagar",        "despierto",
                             "historial",     "abrirAlConectar",
                             "encima",        "conWindows",
                             "buscarVersion", "atajos",
                             "wifi"};
    qsizetype antes = -1;
    for (const QString& clave : claves) {
        const qsizetype pos = texto.indexOf(("\n  \"" + clave + "\":").toUtf8());
        EXPECT_GT(pos, antes) << clave.toStdString();
        antes = pos;
    }
    Ajustes b;
    b.cargar(a.archivo());
    EXPECT_EQ(b.texto(), texto);
    EXPECT_FALSE(QFile::exists(a.archivo() + ".nuevo"));
}

// The file's order, then each new phone at the end: the reconnection pass
// and the file follow it, never the serial numbers' alphabetical order.
TEST(Ajustes, RememberedWifiPhonesKeepTheirStoredOrder) {
    // The serial numbers in the order the written file lists them.
    const auto escritas = [](const Ajustes& a) {
        const QByteArray texto = a.texto();
        QList<std::pair<qsizetype, QString>> posiciones;
        for (const QString clave : {"ZS9", "AB1", "MÑ5", "AA0"}) {
            const qsizetype pos = texto.indexOf(("\n    \"" + clave + "\": {").toUtf8());
            if (pos >= 0) {
                posiciones.append({pos, clave});
            }
        }
        std::sort(posiciones.begin(), posiciones.end());
        QStringList orden;
        for (const auto& [pos, clave] : posiciones) {
            orden << clave;
        }
        return orden;
    };
    Ajustes a;
    a.leer(R"({"wifi": {"ZS9": {"ip": "10.0.0.9", "nombre": "Último"},
                         "AB1" : {"ip": "10.0.0.1", "nombre": {"x": [1, "}"]}},
                         "M\u00d15": {"ip": "10.0.0.5"}}})");
    EXPECT_EQ(escritas(a), (QStringList{"ZS9", "AB1", "MÑ5"}));
    a.wifi.insert("AA0", {"10.0.0.10", "Nuevo"});
    a.wifi.insert("ZS9", {"10.0.0.19", "Último"});  // known: keeps its place
    EXPECT_EQ(escritas(a), (QStringList{"ZS9", "AB1", "MÑ5", "AA0"}));
    EXPECT_EQ(a.wifi.value("ZS9").ip, "10.0.0.19");
    EXPECT_EQ(a.wifi.value("AB1").nombre, R"({
  "x": [
    1,
    "}"
  ]
})");

    Ajustes b;
    b.leer(a.texto());
    EXPECT_EQ(b.texto(), a.texto());
}

TEST(Ajustes, FailedWriteKeepsThePreviousFileWhole) {
    QTemporaryDir dir;
    Ajustes a;
    a.cargar(dir.filePath("Zelvo Mirror/ajustes.json"));
    ASSERT_TRUE(a.guardar());
    const QByteArray antes = a.texto();
    // A folder where ".nuevo" should go makes the write fail midway.
    QDir().mkpath(a.archivo() + ".nuevo");
    a.fps = 120;
    EXPECT_FALSE(a.guardar());
    QFile f(a.archivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    // Deleted while running: the next change writes a complete new file.
    QDir(a.archivo() + ".nuevo").removeRecursively();
    QFile::remove(a.archivo());
    ASSERT_TRUE(a.guardar());
    Ajustes b;
    b.cargar(a.archivo());
    EXPECT_EQ(b.fps, 120);
}

TEST(Ajustes, NothingIsWrittenBeforeLoading) {
    const Ajustes a;
    EXPECT_FALSE(a.guardar());
}

TEST(Ajustes, QualityPresetIsTheFirstWhoseThreeValuesMatch) {
    Ajustes a;
    a.ladoCorto = 720;
    a.bitrate = 5000000;
    EXPECT_EQ(a.calidad(), Calidad::fluido);
    a.fps = 120;
    EXPECT_EQ(a.calidad(), std::nullopt);
    a.ladoCorto = 0;
    a.bitrate = 16000000;
    EXPECT_EQ(a.calidad(), Calidad::maxima);
}

TEST(Atajos, TextOfACode) {
    EXPECT_EQ(textoAtajo(338), "Ctrl + R");
    EXPECT_EQ(textoAtajo(122), "F11");
    EXPECT_EQ(textoAtajo(0x100 | 0x200 | 49), "Ctrl + Shift + 1");
    EXPECT_EQ(textoAtajo(112), "F1");
}

TEST(Atajos, ErrorChecksInOrder) {
    const QList<int> actuales{338, 339, 328, 322, 122};
    struct Caso {
        int codigo;
        Accion accion;
        std::optional<QString> error;
    } casos[] = {
        {0x100 | 32, Accion::grabar, "Usa una letra, un número o F1 a F12."},
        {0x100 | 124, Accion::grabar, "Usa una letra, un número o F1 a F12."},
        {121, Accion::completa, "F10 la usa el sistema."},
        {0x100 | 121, Accion::completa, "F10 la usa el sistema."},
        {82, Accion::grabar, "Las letras y números necesitan Ctrl."},
        {0x200 | 50, Accion::grabar, "Las letras y números necesitan Ctrl."},
        {0x100 | 67, Accion::grabar, "Ctrl + C se usa para copiar, pegar o deshacer."},
        {0x300 | 90, Accion::grabar, "Ctrl + Shift + Z se usa para copiar, pegar o deshacer."},
        {339, Accion::grabar, "Ya se usa para «Captura de pantalla»."},
        {122, Accion::inicio, "Ya se usa para «Pantalla completa»."},
        {338, Accion::grabar, std::nullopt},
        {123, Accion::completa, std::nullopt},
        {0x200 | 115, Accion::atras, std::nullopt},
        {0x100 | 48, Accion::atras, std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(errorAtajo(c.codigo, c.accion, actuales), c.error) << c.codigo;
    }
}

}  // namespace
}  // namespace zelvo::app
