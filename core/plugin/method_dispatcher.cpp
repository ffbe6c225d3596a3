#include "core/plugin/method_dispatcher.h"

#include "core/plugin/argument_readers.h"
#include "core/plugin/common_settings.h"
#include "core/plugin/core_folders.h"
#include "core/plugin/info_worker.h"
#include "core/plugin/main_thread_queue.h"
#include "core/plugin/session_map.h"
#include "core/plugin/video_info.h"
#include "core/window/pickers.h"

namespace zelvo {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;

namespace {

const AdbDevice* findDevice(const DeviceList& devices, const std::string& serial) {
    const AdbDevice* found = nullptr;
    for (const AdbDevice& device : devices) {
        if (device.serial == serial)
            found = &device;  // a serial listed twice: the last entry wins
    }
    return found;
}

EncodableMap videoInfoMap(VideoInfo info) {
    return {{"ms", info.durationMs},
            {"ancho", info.width},
            {"alto", info.height},
            {"miniAncho", info.thumbnailWidth},
            {"miniAlto", info.thumbnailHeight},
            {"mini", std::move(info.thumbnail)}};
}

}  // namespace

MethodDispatcher::MethodDispatcher(SessionMap& sessions, const DeviceList& devices,
                                   CommonSettings& settings, InfoWorker& worker,
                                   MainThreadQueue& queue, DispatcherHooks hooks)
    : sessions_(sessions),
      devices_(devices),
      settings_(settings),
      worker_(worker),
      queue_(queue),
      hooks_(std::move(hooks)) {
}

void MethodDispatcher::handle(const MethodCall& call, Result result) {
    const EncodableValue& arguments = call.arguments;
    if (arguments.getIf<EncodableMap>() == nullptr) {
        result->error("args", "Faltan datos");
        return;
    }
    if (handleGeneral(call.method, arguments, result))
        return;
    const auto serial = readText(arguments, "serial");
    if (!serial) {
        result->error("args", "Falta el teléfono");
        return;
    }
    if (!handlePhone(call.method, *serial, arguments, result))
        result->notImplemented();
}

bool MethodDispatcher::handleGeneral(const std::string& method, const Arguments& arguments,
                                     Result& result) {
    if (method == "carpetas") {
        // {} -> {"videos": "/home/ana/Vídeos/Zelvo Mirror",
        //        "imagenes": "/home/ana/Imágenes/Zelvo Mirror", "descargas": "/home/ana/Descargas"}
        carpetas(std::move(result));
    } else if (method == "infoVideo") {
        // {"ruta": "/home/ana/Vídeos/Zelvo Mirror/2026-01-05 10.00.00.mp4"}
        //   -> later {"ms": 61000, "ancho": 1080, "alto": 2400, "miniAncho": 162,
        //             "miniAlto": 360, "mini": <162*360*4 BGRA bytes>}
        infoVideo(arguments, std::move(result));
    } else if (method == "ajustes") {
        // {"atajos": [338, 339, 328, 322, 122], "mkv": false, "carpeta": ""}
        //   -> "/home/ana/Vídeos/Zelvo Mirror" (the recordings folder in effect)
        ajustes(arguments, std::move(result));
    } else if (method == "salir") {
        // {} -> null, answered before the main window closes for good
        result->success();
        hooks_.quit();
    } else if (method == "elegirCarpeta") {
        // {} -> "/home/ana/Grabaciones", or "" when cancelled
        result->success(pickFolder(hooks_.mainWindow()));
    } else if (method == "elegirApk") {
        // {} -> ["/home/ana/Descargas/app.apk", ...], or [] when cancelled
        EncodableList paths;
        for (std::string& path : pickApks(hooks_.mainWindow()))
            paths.emplace_back(std::move(path));
        result->success(std::move(paths));
    } else if (method == "bandeja") {
        // {"activo": true, "registrar": true} -> null: tray icon shown, autostart entry written
        hooks_.setTray(readFlag(arguments, "activo", false),
                       readFlag(arguments, "registrar", false));
        result->success();
    } else {
        return false;
    }
    return true;
}

bool MethodDispatcher::handlePhone(const std::string& method, const std::string& serial,
                                   const Arguments& arguments, Result& result) {
    if (method == "abrir") {
        // {"serial": "R58M", "maxSize": 1920, "fps": 60, ..., "titulo": "Mi teléfono"} -> null,
        // or error "no_listo" / "El teléfono no está listo"
        abrir(serial, arguments, std::move(result));
        return true;
    }
    if (method == "cerrar") {
        // {"serial": "R58M"} -> null; the event "sesion"/"cerrado" follows when it has ended
        sessions_.close(serial);
    } else if (method == "aviso") {
        // {"serial": "R58M", "texto": "APK instalada"} -> null; the phone window shows it
        MirrorSession* session = sessions_.find(serial);
        if (const auto text = readText(arguments, "texto"); session != nullptr && text)
            session->showNotice(*text);
    } else if (method == "capturar") {
        // {"serial": "R58M"} -> null; the session has no screenshot operation yet, so an
        // open mirror takes none
    } else if (method == "grabar") {
        // {"serial": "R58M", "activo": true} -> null; the session has no recorder yet, so
        // nothing starts or stops
    } else if (method == "opciones") {
        // {"serial": "R58M", "control": true, "apagar": false, "portapapeles": true,
        //  "toques": true, "audio": true, "encima": true} -> null
        sessions_.changeOptions(serial, readLiveOptions(arguments));
    } else {
        return false;
    }
    result->success();
    return true;
}

void MethodDispatcher::carpetas(Result result) {
    const CoreFolders folders = coreFolders();
    result->success(EncodableMap{{"videos", folders.videos},
                                 {"imagenes", folders.imagenes},
                                 {"descargas", folders.descargas}});
}

void MethodDispatcher::infoVideo(const Arguments& arguments, Result result) {
    auto path = readText(arguments, "ruta");
    if (!path) {
        result->error("args", "Falta la ruta");
        return;
    }
    // The result travels with the task; a task dropped because the plug-in is
    // ending takes its unanswered result with it.
    std::shared_ptr<engine::MethodResult> pending(std::move(result));
    worker_.queue([path = std::move(*path), pending, &queue = queue_] {
        auto info = std::make_shared<VideoInfo>(readVideoInfo(path));
        queue.post([info, pending] { pending->success(videoInfoMap(std::move(*info))); });
    });
}

void MethodDispatcher::ajustes(const Arguments& arguments, Result result) {
    std::string folder = readText(arguments, "carpeta").value_or("");
    settings_.update(folder, readFlag(arguments, "mkv", false), readShortcutCodes(arguments));
    sessions_.refreshWindows(settings_.snapshot().shortcuts);
    result->success(recordingsFolderInEffect(folder));
}

void MethodDispatcher::abrir(const std::string& serial, const Arguments& arguments, Result result) {
    if (sessions_.contains(serial)) {
        sessions_.bringForward(serial);
        result->success();
        return;
    }
    const AdbDevice* device = findDevice(devices_, serial);
    if (device == nullptr || device->state != "device") {
        result->error("no_listo", "El teléfono no está listo");
        return;
    }
    std::string title = readText(arguments, "titulo").value_or(device->model);
    if (title.empty())
        title = serial;
    sessions_.open(serial, title, readSessionOptions(arguments), settings_.snapshot().shortcuts);
    result->success();
}

}  // namespace zelvo
