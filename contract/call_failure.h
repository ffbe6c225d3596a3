#pragma once

#include <optional>
#include <string_view>

namespace zelvo::contract {

// Why the core refused a method call. Each travels as an error envelope with
// a code and a Spanish message (never details); the table in
// call_failure.cpp holds both, so the core writes them and the UI recognises
// them from one place.
enum class CallFailure {
    notAMap,        // "args" / "Faltan datos": the arguments are not a map (every method)
    missingSerial,  // "args" / "Falta el teléfono": a phone method without a "serial" text
    missingPath,    // "args" / "Falta la ruta": "infoVideo" or "instalarServidor" without
                    // a "ruta" text
    phoneNotReady,  // "no_listo" / "El teléfono no está listo": "abrir" for a phone adb
                    // does not list as "device"
};

struct WireError {
    const char* code;
    const char* message;
};

WireError wireError(CallFailure failure);

// The failure an error envelope stands for, or nullopt for one of the
// channel's own errors (not implemented, unanswered, malformed).
std::optional<CallFailure> callFailureOf(std::string_view code, std::string_view message);

}  // namespace zelvo::contract
