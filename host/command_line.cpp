#include "host/command_line.h"

#include "zelvo_version.h"

namespace zelvo::host {

namespace {

constexpr char kHelp[] =
    "Uso: zelvo_mirror [opciones]\n"
    "Muestra y controla teléfonos Android desde el escritorio.\n"
    "\n"
    "Opciones:\n"
    "  --demo      inicia también un teléfono simulado, para probar el programa\n"
    "              sin un teléfono\n"
    "  --bandeja   arranca en la bandeja del sistema, o minimizado si el\n"
    "              escritorio no tiene bandeja (lo usa el inicio con la sesión)\n"
    "  --version   muestra la versión y termina\n"
    "  --help      muestra esta ayuda y termina\n";

}  // namespace

const char* programVersion() {
    return kZelvoVersion;
}

std::optional<std::string> informationRequested(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--version")
            return std::string("Zelvo Mirror ") + programVersion() + "\n";
        if (arguments[i] == "--help")
            return std::string(kHelp);
    }
    return std::nullopt;
}

}  // namespace zelvo::host
