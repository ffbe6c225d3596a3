#include "app/services/event_logger.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zelvo::app {

EventLogger::EventLogger() : file_(qEnvironmentVariable("ZELVO_LOG")) {
}

QString EventLogger::line(const QVariantMap& event) {
    QVariantMap printed = event;
    if (printed.value("tipo") == "portapapeles" && printed.contains("texto")) {
        printed["texto"] = printed.value("texto").toString().size();
    }
    const QByteArray map =
        QJsonDocument(QJsonObject::fromVariantMap(printed)).toJson(QJsonDocument::Compact);
    return QDateTime::currentDateTime().toString(Qt::ISODate) + " " + QString::fromUtf8(map);
}

void EventLogger::logEvent(const QVariantMap& event) const {
    if (file_.isEmpty()) {
        return;
    }
    QFile f(file_);
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        f.write((line(event) + "\n").toUtf8());
    }
}

}  // namespace zelvo::app
