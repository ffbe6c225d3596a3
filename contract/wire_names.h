#pragma once

// Every name the UI application and the native core share on the wire: the
// two channels, the method names, the event kinds, the keys of argument and
// event maps and the words some keys take. Each is written here once; the
// typed values of contract/requests.h and contract/events.h read and write
// them, and nothing else spells them.

namespace zelvo::contract {

// The UI calls the core on this channel; every call carries one map of
// arguments, and a failed call answers an error code with a Spanish message
// (contract/call_failure.h).
inline constexpr char kMethodChannel[] = "zelvo_core/metodos";
// The core's events to the UI; every event is one map whose kind stands under
// key::kKind.
inline constexpr char kEventChannel[] = "zelvo_core/eventos";

namespace method {
// {} -> {"videos": "/home/ana/Vídeos/Zelvo Mirror",
//        "imagenes": "/home/ana/Imágenes/Zelvo Mirror", "descargas": "/home/ana/Descargas"}
inline constexpr char kFolders[] = "carpetas";
// {"ruta": "/home/ana/Vídeos/Zelvo Mirror/2026-01-05 10.00.00.mp4"}
//   -> later {"ms": 61000, "ancho": 1080, "alto": 2400, "miniAncho": 162,
//             "miniAlto": 360, "mini": <162*360*4 BGRA bytes>}
inline constexpr char kVideoInfo[] = "infoVideo";
// {"atajos": [338, 339, 328, 322, 122], "mkv": false, "carpeta": ""}
//   -> "/home/ana/Vídeos/Zelvo Mirror" (the recordings folder in effect)
inline constexpr char kCommonSettings[] = "ajustes";
// {} -> null, answered before the main window closes for good
inline constexpr char kQuit[] = "salir";
// {} -> "/home/ana/Grabaciones", or "" when cancelled
inline constexpr char kPickFolder[] = "elegirCarpeta";
// {} -> ["/home/ana/Descargas/app.apk", ...], or [] when cancelled
inline constexpr char kPickApks[] = "elegirApk";
// {"activo": true, "registrar": true} -> null: tray icon shown, autostart entry written
inline constexpr char kTray[] = "bandeja";
// {"serial": "R58M", "maxSize": 2400, "fps": 60, "bitrate": 8000000, "h265": false,
//  "despierto": true, "control": true, "apagar": false, "portapapeles": true, "toques": true,
//  "audio": true, "encima": true, "titulo": "Mi teléfono"} -> null,
// or error "no_listo" / "El teléfono no está listo"
inline constexpr char kOpen[] = "abrir";
// {"serial": "R58M"} -> null; the event "sesion"/"cerrado" follows when it has ended
inline constexpr char kClose[] = "cerrar";
// {"serial": "R58M", "texto": "APK instalada"} -> null; the phone window shows it
inline constexpr char kNotice[] = "aviso";
// {"serial": "R58M"} -> null; a screenshot of the open mirror ("captura" follows)
inline constexpr char kScreenshot[] = "capturar";
// {"serial": "R58M", "activo": true} -> null; starts (true) or stops the recording
inline constexpr char kRecord[] = "grabar";
// {"serial": "R58M", "control": true, "apagar": false, "portapapeles": true,
//  "toques": true, "audio": true, "encima": true} -> null
inline constexpr char kLiveOptions[] = "opciones";
// {} -> {"ruta": "/home/ana/.local/share/zelvo-mirror/scrcpy-server", "listo": true,
//        "detalle": ""}: the phone-side server file in use (checked now), or where a
// chosen one goes with "listo": false and why, e.g. "Falta el servidor del teléfono."
inline constexpr char kPhoneServer[] = "servidor";
// {"ruta": "/home/ana/Descargas/scrcpy-server-v5.0.1"} -> the answer of "servidor" for
// the file now in use (the chosen one, copied into the user's data folder; mirrors
// waiting in "sin_servidor" start again), or, when the chosen file is refused:
// {"ruta": "/home/ana/Descargas/notas.txt", "listo": false,
//  "detalle": "El archivo no es un servidor del teléfono: no es un archivo zip."}
inline constexpr char kInstallPhoneServer[] = "instalarServidor";
}  // namespace method

namespace event {
// {"tipo": "dispositivos", "lista": [{"serial": "R58M", "estado": "device",
//  "modelo": "SM_A505"}, ...]}, in the order adb listed them
inline constexpr char kDevices[] = "dispositivos";
// {"tipo": "sesion", "serial": "R58M", "estado": "conectado", "detalle": "SM-A505F"}
// (and {"estado": "sin_servidor", "detalle": "El teléfono cerró el servidor de video\n
//  Error: Could not find or load main class ..."}: no usable phone-side server)
// (and {"estado": "ajustes", "detalle": ""}: the phone window's settings button)
inline constexpr char kSession[] = "sesion";
// {"tipo": "fps", "serial": "R58M", "valor": 59.8}: frames shown in the last second
inline constexpr char kFrameRate[] = "fps";
// {"tipo": "lat", "serial": "R58M", "valor": 41.0}: latency in milliseconds
inline constexpr char kLatency[] = "lat";
// {"tipo": "portapapeles", "serial": "R58M", "origen": "telefono", "texto": "hola"}
inline constexpr char kClipboard[] = "portapapeles";
// {"tipo": "grabacion", "serial": "R58M", "estado": "archivo", "detalle": "/home/ana/v.mp4"}
inline constexpr char kRecording[] = "grabacion";
// {"tipo": "captura", "serial": "R58M", "detalle": "/home/ana/Imágenes/Zelvo Mirror/a.png"}
inline constexpr char kScreenshot[] = "captura";
// {"tipo": "toques", "serial": "R58M", "detalle": "1"}: touches now shown ("0": hidden)
inline constexpr char kTouches[] = "toques";
// {"tipo": "soltar", "serial": "R58M", "detalle": "/home/ana/a.jpg\n/home/ana/b.apk"}
inline constexpr char kDrop[] = "soltar";
// {"tipo": "app", "estado": "mostrar"}: bring the main window to the front
inline constexpr char kApp[] = "app";
// {"tipo": "servidor", "ruta": "/home/ana/.local/share/zelvo-mirror/scrcpy-server",
//  "listo": true, "detalle": ""}: another phone-side server file was installed
inline constexpr char kPhoneServer[] = "servidor";
}  // namespace event

// Keys of argument, answer and event maps.
namespace key {
inline constexpr char kKind[] = "tipo";
inline constexpr char kSerial[] = "serial";
inline constexpr char kState[] = "estado";
inline constexpr char kDetail[] = "detalle";
inline constexpr char kValue[] = "valor";
inline constexpr char kText[] = "texto";
inline constexpr char kOrigin[] = "origen";
inline constexpr char kList[] = "lista";
inline constexpr char kModel[] = "modelo";
inline constexpr char kActive[] = "activo";
inline constexpr char kRegister[] = "registrar";
inline constexpr char kFolder[] = "carpeta";
inline constexpr char kMkv[] = "mkv";
inline constexpr char kShortcuts[] = "atajos";
inline constexpr char kPath[] = "ruta";
inline constexpr char kTitle[] = "titulo";
inline constexpr char kUsable[] = "listo";
// Options of "abrir"; the live ones also of "opciones".
inline constexpr char kMaxSize[] = "maxSize";
inline constexpr char kFps[] = "fps";
inline constexpr char kBitrate[] = "bitrate";
inline constexpr char kH265[] = "h265";
inline constexpr char kStayAwake[] = "despierto";
inline constexpr char kControl[] = "control";
inline constexpr char kScreenOff[] = "apagar";
inline constexpr char kClipboardSync[] = "portapapeles";
inline constexpr char kShowTouches[] = "toques";
inline constexpr char kAudio[] = "audio";
inline constexpr char kAlwaysOnTop[] = "encima";
// The answer of "carpetas".
inline constexpr char kVideos[] = "videos";
inline constexpr char kPictures[] = "imagenes";
inline constexpr char kDownloads[] = "descargas";
// The answer of "infoVideo".
inline constexpr char kDurationMs[] = "ms";
inline constexpr char kWidth[] = "ancho";
inline constexpr char kHeight[] = "alto";
inline constexpr char kThumbnailWidth[] = "miniAncho";
inline constexpr char kThumbnailHeight[] = "miniAlto";
inline constexpr char kThumbnail[] = "mini";
}  // namespace key

}  // namespace zelvo::contract
