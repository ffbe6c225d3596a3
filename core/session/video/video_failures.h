#pragma once

#include <string_view>

namespace zelvo::video {

// The texts a decoding phase ends with; shown to the user unchanged as the
// detail of the next "reconectando" report.
inline constexpr std::string_view kPhoneDisconnected = "Teléfono desconectado";
inline constexpr std::string_view kInvalidVideoData = "Datos de video inválidos";
inline constexpr std::string_view kNoMemory = "Sin memoria";
inline constexpr std::string_view kDecoderNotOpened = "No se abrió el decodificador";
inline constexpr std::string_view kNoH265 = "La tarjeta gráfica no decodifica H.265";
inline constexpr std::string_view kGpuReset = "Se reinició la tarjeta gráfica";

// The texts creating the video output can fail with.
inline constexpr std::string_view kNoGpuOutput = "La tarjeta gráfica no permite mostrar el video";
inline constexpr std::string_view kNoGpuVideo = "La tarjeta gráfica no procesa video";
inline constexpr std::string_view kNoWindowImage = "No se pudo crear la imagen de la ventana";

}  // namespace zelvo::video
