#include "app/services/registro.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zelvo::app {

RegistroEventos::RegistroEventos() : archivo_(qEnvironmentVariable("ZELVO_LOG")) {
}

QString RegistroEventos::linea(const QVariantMap& evento) {
    QVariantMap impreso = evento;
    if (impreso.value("tipo") == "portapapeles" && impreso.contains("texto")) {
        impreso["texto"] = impreso.value("texto").toString().size();
    }
    const QByteArray mapa =
        QJsonDocument(QJsonObject::fromVariantMap(impreso)).toJson(QJsonDocument::Compact);
    return QDateTime::currentDateTime().toString(Qt::ISODate) + " " + QString::fromUtf8(mapa);
}

void RegistroEventos::anotar(const QVariantMap& evento) const {
    if (archivo_.isEmpty()) {
        return;
    }
    QFile f(archivo_);
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        f.write((linea(evento) + "\n").toUtf8());
    }
}

}  // namespace zelvo::app
