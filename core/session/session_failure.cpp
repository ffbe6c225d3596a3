#include "core/session/session_failure.h"

namespace zelvo {

std::string_view describe(SessionFailure failure) {
    switch (failure) {
        case SessionFailure::phoneDisconnected:
            return "Teléfono desconectado";
        case SessionFailure::invalidVideoData:
            return "Datos de video inválidos";
        case SessionFailure::noMemory:
            return "Sin memoria";
        case SessionFailure::decoderNotOpened:
            return "No se abrió el decodificador";
        case SessionFailure::noH265:
            return "La tarjeta gráfica no decodifica H.265";
        case SessionFailure::gpuReset:
            return "Se reinició la tarjeta gráfica";
        case SessionFailure::noGpuOutput:
            return "La tarjeta gráfica no permite mostrar el video";
        case SessionFailure::noGpuVideo:
            return "La tarjeta gráfica no procesa video";
        case SessionFailure::noWindowImage:
            return "No se pudo crear la imagen de la ventana";
        case SessionFailure::noWindow:
            return "No hay ventana para el video";
        case SessionFailure::noForward:
            return "No se pudo abrir el canal USB";
        case SessionFailure::serverEnded:
            return "El teléfono cerró el servidor de video";
        case SessionFailure::noAnswer:
            return "El teléfono no respondió";
        case SessionFailure::noControl:
            return "No se abrió el canal de control";
        case SessionFailure::incomplete:
            return "Conexión incompleta";
        case SessionFailure::wrongCodec:
            return "Códec de video inesperado";
        case SessionFailure::recordingWriteFailed:
            return "No se pudo guardar el video. Revisa el espacio libre del disco.";
        case SessionFailure::recordingFolderNotWritable:
            return "No se pudo guardar el video: no se puede escribir en la carpeta de "
                   "destino. Elige otra en Ajustes.";
    }
    return {};
}

}  // namespace zelvo
