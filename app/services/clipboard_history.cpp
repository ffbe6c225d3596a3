#include "app/services/clipboard_history.h"

#include <QRegularExpression>

namespace zelvo::app {

bool Copia::enlace() const {
    static const QRegularExpression url(R"(^https?://\S+$)");
    return url.match(texto.trimmed()).hasMatch();
}

bool sumarCopia(QList<Copia>& copias, const Copia& c) {
    if (c.desdePc) {
        for (const Copia& otra : copias) {
            if (!otra.desdePc && otra.texto == c.texto && otra.hora.secsTo(c.hora) < 5) {
                return false;
            }
        }
    }
    copias.removeIf(
        [&c](const Copia& otra) { return otra.texto == c.texto && otra.desdePc == c.desdePc; });
    copias.prepend(c);
    while (copias.size() > kMaxCopias) {
        copias.removeLast();
    }
    return true;
}

}  // namespace zelvo::app
