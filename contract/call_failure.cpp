#include "contract/call_failure.h"

#include <utility>

namespace zelvo::contract {
namespace {

constexpr std::pair<CallFailure, WireError> kErrors[] = {
    {CallFailure::notAMap, {"args", "Faltan datos"}},
    {CallFailure::missingSerial, {"args", "Falta el teléfono"}},
    {CallFailure::missingPath, {"args", "Falta la ruta"}},
    {CallFailure::phoneNotReady, {"no_listo", "El teléfono no está listo"}},
};

}  // namespace

WireError wireError(CallFailure failure) {
    for (const auto& [known, error] : kErrors) {
        if (known == failure)
            return error;
    }
    return {"", ""};  // unreachable: every failure has its row
}

std::optional<CallFailure> callFailureOf(std::string_view code, std::string_view message) {
    for (const auto& [failure, error] : kErrors) {
        if (code == error.code && message == error.message)
            return failure;
    }
    return std::nullopt;
}

}  // namespace zelvo::contract
