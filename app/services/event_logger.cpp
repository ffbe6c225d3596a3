#include "app/services/event_logger.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "contract/wire_names.h"

namespace zelvo::app {

EventLogger::EventLogger() : file_(qEnvironmentVariable("ZELVO_LOG")) {
}

QString EventLogger::line(const QVariantMap& event) {
    namespace key = contract::key;
    QVariantMap printed = event;
    // A clipboard text is the user's own: the log keeps only its length.
    if (printed.value(key::kKind) == contract::event::kClipboard && printed.contains(key::kText)) {
        printed[key::kText] = printed.value(key::kText).toString().size();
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
