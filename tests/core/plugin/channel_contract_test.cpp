// Every method and event of the two channels, called from a test UI side
// through the real messenger and codec.
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/window/start_at_login.h"
#include "tests/core/plugin/plugin_fixture.h"

namespace zelvo::test {
namespace {

using engine::kNotImplementedCode;

const DeviceList kDevices = {
    {"R58M", "device", "SM_A505"}, {"NOAUTH", "unauthorized", ""}, {"SINMODELO", "device", ""},
    {"DOBLE", "offline", "Viejo"}, {"DOBLE", "device", "Nuevo"},  // listed twice: the last entry
                                                                  // counts
};

class ChannelContractTest : public PluginFixture {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();
        listen();
        feedDevices(kDevices);
    }

    void expectError(const std::string& method, const EncodableValue& arguments,
                     const std::string& code, const std::string& message) {
        const CallOutcome outcome = call(method, arguments);
        ASSERT_TRUE(outcome.error.has_value()) << method;
        EXPECT_EQ(outcome.error->code(), code) << method;
        EXPECT_EQ(outcome.error->message(), message) << method;
        EXPECT_TRUE(outcome.error->details().isNull()) << method;
    }

    // Waits until the session event of `kind` for the serial arrives.
    std::optional<EncodableValue> waitForSession(const std::string& serial,
                                                 const std::string& kind) {
        return waitForEvent([&](const EncodableValue& e) {
            return field(e, "tipo") == EncodableValue("sesion") &&
                   field(e, "serial") == EncodableValue(serial) &&
                   field(e, "estado") == EncodableValue(kind);
        });
    }
};

const char* const kAllMethods[] = {
    "carpetas", "infoVideo", "ajustes", "salir",    "elegirCarpeta", "elegirApk", "bandeja",
    "abrir",    "cerrar",    "aviso",   "capturar", "grabar",        "opciones",  "inventado"};

TEST_F(ChannelContractTest, ArgumentsThatAreNotAMapFailForEveryMethod) {
    for (const char* method : kAllMethods) {
        expectError(method, EncodableValue(), "args", "Faltan datos");
        expectError(method, EncodableList{EncodableValue("R58M")}, "args", "Faltan datos");
    }
    EXPECT_FALSE(plugin->quitting());  // "salir" did nothing
}

TEST_F(ChannelContractTest, PhoneMethodsNeedASerialText) {
    for (const char* method :
         {"abrir", "cerrar", "aviso", "capturar", "grabar", "opciones", "inventado"}) {
        expectError(method, EncodableMap{}, "args", "Falta el teléfono");
        expectError(method, EncodableMap{{"serial", int32_t{5}}}, "args", "Falta el teléfono");
    }
}

TEST_F(ChannelContractTest, UnknownAndUnbuiltMethodsWithASerialAreNotImplemented) {
    // A method nobody knows must not answer success.
    for (const char* method : {"inventado"}) {
        expectError(method, EncodableMap{{"serial", "R58M"}, {"activo", true}}, kNotImplementedCode,
                    "method not implemented");
    }
    flushEvents();
}

TEST_F(ChannelContractTest, CapturarForAPhoneWithoutMirrorSucceedsAndSendsNothing) {
    const std::size_t before = received.size();
    EXPECT_TRUE(callOk("capturar", EncodableMap{{"serial", "R58M"}}).isNull());
    flushEvents();
    EXPECT_EQ(received.size(), before);
}

TEST_F(ChannelContractTest, InfoVideoNeedsARouteText) {
    expectError("infoVideo", EncodableMap{}, "args", "Falta la ruta");
    expectError("infoVideo", EncodableMap{{"ruta", int32_t{1}}}, "args", "Falta la ruta");
}

TEST_F(ChannelContractTest, AbrirRefusesPhonesThatAreNotReady) {
    expectError("abrir", EncodableMap{{"serial", "NOAUTH"}}, "no_listo",
                "El teléfono no está listo");
    expectError("abrir", EncodableMap{{"serial", "AUSENTE"}}, "no_listo",
                "El teléfono no está listo");
    EXPECT_EQ(plugin->sessionCount(), 0U);
    EXPECT_TRUE(windows.empty());
}

TEST_F(ChannelContractTest, AbrirBuildsTitleAndOptionsFromTheArguments) {
    const struct {
        EncodableMap arguments;
        std::string title;
        int fps;
        bool alwaysOnTop;
    } cases[] = {
        {{{"serial", "R58M"}}, "SM_A505", 60, false},
        {{{"serial", "SINMODELO"}, {"titulo", ""}, {"fps", int64_t{1} << 32}},
         "SINMODELO",
         60,
         false},
        {{{"serial", "DOBLE"}, {"titulo", "Mío"}, {"fps", int32_t{30}}, {"encima", true}},
         "Mío",
         30,
         true},
    };
    for (const auto& c : cases) {
        callOk("abrir", c.arguments);
        ASSERT_FALSE(hosts.empty());
        EXPECT_EQ(hosts.back()->title(), c.title);
        EXPECT_EQ(hosts.back()->fpsOption(), c.fps);
        EXPECT_EQ(hosts.back()->topmostAtStart(), c.alwaysOnTop);
    }
    EXPECT_EQ(plugin->sessionCount(), 3U);
}

TEST_F(ChannelContractTest, AbrirTwiceMakesOneSessionAndBringsItsWindowForward) {
    callOk("abrir", EncodableMap{{"serial", "R58M"}});
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_TRUE(windows[0]->all<SessionTestWindow::BroughtForward>().empty());
    callOk("abrir", EncodableMap{{"serial", "R58M"}, {"fps", int32_t{10}}});
    EXPECT_EQ(windows.size(), 1U);
    EXPECT_EQ(plugin->sessionCount(), 1U);
    EXPECT_EQ(windows[0]->all<SessionTestWindow::BroughtForward>().size(), 1U);
    EXPECT_EQ(hosts[0]->fpsOption(), 60);  // the second call's options are ignored
}

TEST_F(ChannelContractTest, CerrarEndsTheSessionWhichLeavesBeforeItsEvent) {
    callOk("abrir", EncodableMap{{"serial", "R58M"}});
    std::optional<std::size_t> countAtEvent;
    events->listen([&](const EncodableValue& event) {
        received.push_back(event);
        if (field(event, "estado") == EncodableValue("cerrado"))
            countAtEvent = plugin->sessionCount();
    });
    callOk("cerrar", EncodableMap{{"serial", "R58M"}});
    ASSERT_TRUE(waitForSession("R58M", "cerrado"));
    EXPECT_EQ(countAtEvent, 0U);
    callOk("abrir", EncodableMap{{"serial", "R58M"}});  // a new session after "cerrado"
    EXPECT_EQ(windows.size(), 2U);
}

TEST_F(ChannelContractTest, PhoneMethodsForASerialWithoutSessionSucceedSilently) {
    const std::size_t before = received.size();
    for (const char* method : {"cerrar", "aviso", "opciones", "grabar"})
        EXPECT_TRUE(callOk(method, EncodableMap{{"serial", "R58M"}, {"texto", "hola"}}).isNull());
    flushEvents();
    EXPECT_EQ(received.size(), before);
    EXPECT_EQ(plugin->sessionCount(), 0U);
}

TEST_F(ChannelContractTest, AvisoAndOpcionesReachTheWindow) {
    callOk("abrir", EncodableMap{{"serial", "R58M"}});
    callOk("aviso", EncodableMap{{"serial", "R58M"}, {"texto", "APK instalada"}});
    callOk("aviso", EncodableMap{{"serial", "R58M"}, {"texto", int32_t{3}}});  // not a text
    callOk("opciones", EncodableMap{{"serial", "R58M"}, {"encima", true}});
    callOk("opciones", EncodableMap{{"serial", "R58M"}, {"encima", true}});  // unchanged
    callOk("opciones", EncodableMap{{"serial", "R58M"}});                    // default: off
    EXPECT_TRUE(hosts[0]->controlEnabled());
    EXPECT_TRUE(hosts[0]->clipboardSyncEnabled());
    callOk("opciones",
           EncodableMap{{"serial", "R58M"}, {"control", false}, {"portapapeles", false}});
    EXPECT_FALSE(hosts[0]->controlEnabled());
    EXPECT_FALSE(hosts[0]->clipboardSyncEnabled());
    flushEvents();
    using Window = SessionTestWindow;
    std::vector<Window::Call> seen;
    for (const Window::Call& call : windows[0]->calls()) {
        if (std::holds_alternative<Window::Notice>(call) ||
            std::holds_alternative<Window::Topmost>(call))
            seen.push_back(call);
    }
    const std::vector<Window::Call> expected = {Window::Notice{"APK instalada"},
                                                Window::Topmost{true}, Window::Topmost{false}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ChannelContractTest, CarpetasAnswersTheUserFoldersAndMakesThem) {
    const EncodableValue folders = callOk("carpetas");
    const QString home = QDir::homePath();
    EXPECT_EQ(folders, EncodableValue(EncodableMap{
                           {"videos", (home + "/Videos/Zelvo Mirror").toStdString()},
                           {"imagenes", (home + "/Pictures/Zelvo Mirror").toStdString()},
                           {"descargas", (home + "/Downloads").toStdString()}}));
    EXPECT_TRUE(QFileInfo(home + "/Videos/Zelvo Mirror").isDir());
    EXPECT_TRUE(QFileInfo(home + "/Pictures/Zelvo Mirror").isDir());
}

TEST_F(ChannelContractTest, AjustesSetsTheCommonSettingsAndAnswersTheFolderInEffect) {
    callOk("abrir", EncodableMap{{"serial", "R58M"}});
    const std::string defaultFolder = (QDir::homePath() + "/Videos/Zelvo Mirror").toStdString();
    QTemporaryDir temp;
    const std::string wanted = temp.filePath("grabaciones/nuevas").toStdString();

    EXPECT_EQ(
        callOk("ajustes", EncodableMap{{"atajos", EncodableList{int32_t{0x252}, EncodableValue("x"),
                                                                int32_t{0x253}}},
                                       {"mkv", true},
                                       {"carpeta", wanted}}),
        EncodableValue(wanted));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(wanted)).isDir());
    auto settings = plugin->settings();
    EXPECT_EQ(settings.shortcuts, (ShortcutCodes{0x252, 0x253, 0x148, 0x142, 0x7A}));
    EXPECT_EQ(hosts[0]->shortcuts(), settings.shortcuts);  // the open window's keys too
    EXPECT_TRUE(settings.mkv);
    EXPECT_EQ(settings.recordingsFolder, wanted);

    for (const std::string& folder : {std::string(), std::string("/proc/zelvo/no/se/puede")}) {
        EXPECT_EQ(callOk("ajustes", EncodableMap{{"carpeta", folder}}),
                  EncodableValue(defaultFolder));
    }
    settings = plugin->settings();
    EXPECT_FALSE(settings.mkv);
    EXPECT_EQ(settings.shortcuts[0], 0x252U);  // no "atajos": the codes stay

    flushEvents();
    // The open window got the codes in effect after each of the three calls.
    const auto codes = windows[0]->all<ShortcutCodes>();
    ASSERT_EQ(codes.size(), 4U);  // the first when the session opened
    EXPECT_EQ(codes[1], (ShortcutCodes{0x252, 0x253, 0x148, 0x142, 0x7A}));
    EXPECT_EQ(codes[3], codes[1]);
}

TEST_F(ChannelContractTest, BandejaShowsTheTrayAndWritesOrRemovesTheAutostartEntry) {
    const QString entry = autostartEntryPath();
    QFile::remove(entry);
    const struct {
        bool activo, registrar;
        bool trayAfter, entryAfter;
    } steps[] = {
        {true, false, true, false},   // the entry is not touched without "registrar"
        {true, true, true, true},     // written
        {true, true, true, true},     // twice: still one icon, same entry
        {false, false, false, true},  // tray off, entry kept
        {true, true, true, true},    {false, true, false, false},  // both gone
    };
    for (const auto& step : steps) {
        callOk("bandeja", EncodableMap{{"activo", step.activo}, {"registrar", step.registrar}});
        EXPECT_EQ(plugin->trayShown(), step.trayAfter);
        EXPECT_EQ(QFileInfo::exists(entry), step.entryAfter);
    }
    callOk("bandeja", EncodableMap{{"registrar", true}});  // "activo" defaults to false
    EXPECT_FALSE(plugin->trayShown());

    callOk("bandeja", EncodableMap{{"activo", true}, {"registrar", true}});
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=\"/opt/Zelvo Mirror/zelvo_mirror\" --bandeja\n"));
}

TEST_F(ChannelContractTest, ClosingTheMainWindowHidesItWhileTheTrayIsShownUntilSalir) {
    mainWindow->show();
    EXPECT_TRUE(mainWindow->close());  // no tray: the close goes through
    mainWindow->show();
    callOk("bandeja", EncodableMap{{"activo", true}});
    EXPECT_FALSE(mainWindow->close());
    EXPECT_FALSE(mainWindow->isVisible());

    mainWindow->show();
    // Seen the moment the answer arrives, before anything queued after it.
    std::optional<bool> visibleAtAnswer;
    [](engine::MethodChannel& channel, QWidget& window,
       std::optional<bool>& seen) -> QCoro::Task<> {
        const EncodableValue none = EncodableMap{};
        co_await channel.invoke("salir", none);
        seen = window.isVisible();
    }(*methods, *mainWindow, visibleAtAnswer);
    ASSERT_TRUE(spinUntil([&] { return visibleAtAnswer.has_value(); }));
    EXPECT_TRUE(*visibleAtAnswer);
    EXPECT_TRUE(plugin->quitting());
    EXPECT_TRUE(spinUntil([&] { return !mainWindow->isVisible(); }));
}

TEST_F(ChannelContractTest, SessionReportsBecomeEventsByKind) {
    const struct {
        SessionReport report;
        EncodableMap event;
    } cases[] = {
        {FrameRateReport{58.5}, {{"tipo", "fps"}, {"serial", "R58M"}, {"valor", 58.5}}},
        {LatencyReport{31.0}, {{"tipo", "lat"}, {"serial", "R58M"}, {"valor", 31.0}}},
        {ClipboardReport{ClipboardOrigin::pc, "hola"},
         {{"tipo", "portapapeles"}, {"serial", "R58M"}, {"origen", "pc"}, {"texto", "hola"}}},
        {ClipboardReport{ClipboardOrigin::phone, "adiós"},
         {{"tipo", "portapapeles"},
          {"serial", "R58M"},
          {"origen", "telefono"},
          {"texto", "adiós"}}},
        {RecordingReport{RecordingState::saved, "/home/ana/v:1.mp4"},
         {{"tipo", "grabacion"},
          {"serial", "R58M"},
          {"estado", "archivo"},
          {"detalle", "/home/ana/v:1.mp4"}}},
        {RecordingReport{RecordingState::recording, ""},
         {{"tipo", "grabacion"}, {"serial", "R58M"}, {"estado", "grabando"}, {"detalle", ""}}},
        {RecordingReport{RecordingState::failed, "Disco lleno"},
         {{"tipo", "grabacion"},
          {"serial", "R58M"},
          {"estado", "error"},
          {"detalle", "Disco lleno"}}},
        {ScreenshotReport{"/tmp/Captura.png"},
         {{"tipo", "captura"}, {"serial", "R58M"}, {"detalle", "/tmp/Captura.png"}}},
        {TouchesReport{true}, {{"tipo", "toques"}, {"serial", "R58M"}, {"detalle", "1"}}},
        {TouchesReport{false}, {{"tipo", "toques"}, {"serial", "R58M"}, {"detalle", "0"}}},
        {DroppedFilesReport{{"/a", "/b"}},
         {{"tipo", "soltar"}, {"serial", "R58M"}, {"detalle", "/a\n/b"}}},
        {SessionStateReport{SessionState::reconnecting, "Teléfono desconectado"},
         {{"tipo", "sesion"},
          {"serial", "R58M"},
          {"estado", "reconectando"},
          {"detalle", "Teléfono desconectado"}}},
        {SessionStateReport{SessionState::failed, "Sin OpenGL"},
         {{"tipo", "sesion"}, {"serial", "R58M"}, {"estado", "error"}, {"detalle", "Sin OpenGL"}}},
        {SettingsRequest{},
         {{"tipo", "sesion"}, {"serial", "R58M"}, {"estado", "ajustes"}, {"detalle", ""}}},
    };
    const std::size_t from = received.size();
    for (const auto& c : cases)
        plugin->postSessionReport("R58M", c.report);
    ASSERT_TRUE(spinUntil([&] { return received.size() == from + std::size(cases); }));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(received[from + i], EncodableValue(cases[i].event)) << i;
}

TEST_F(ChannelContractTest, EveryListenStartsWithTheLastDeviceListAndEarlierEventsAreLost) {
    EncodableList expected;
    for (const AdbDevice& d : kDevices)
        expected.push_back(device(d.serial, d.state, d.model));
    const EncodableValue lastList = EncodableMap{{"tipo", "dispositivos"}, {"lista", expected}};
    for (int round = 0; round < 2; ++round) {
        cancel();
        plugin->postSessionReport("R58M", FrameRateReport{1});  // nobody listens: lost
        flushEvents();
        received.clear();
        listen();
        ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
        flushEvents();
        ASSERT_EQ(received.size(), 1U);
        EXPECT_EQ(received[0], lastList);
    }
}

class FirstListenTest : public PluginFixture {};

TEST_F(FirstListenTest, BeforeAnyListTheFirstListenSendsAnEmptyOne) {
    listen();
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0],
              EncodableValue(EncodableMap{{"tipo", "dispositivos"}, {"lista", EncodableList{}}}));
}

}  // namespace
}  // namespace zelvo::test
