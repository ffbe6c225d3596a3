#include "tools/phone-sim/event_log.h"

#include <QDateTime>
#include <QJsonDocument>

namespace zelvo::sim {

EventLog::EventLog(const std::string& file) {
    if (!file.empty())
        file_.open(file, std::ios::app);
}

int64_t EventLog::append(QJsonObject event) {
    std::lock_guard lock(mutex_);
    const auto seq = static_cast<int64_t>(events_.size()) + 1;
    event["seq"] = static_cast<qint64>(seq);
    event["time"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    if (file_.is_open()) {
        file_ << QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() << '\n';
        file_.flush();
    }
    events_.push_back(std::move(event));
    return seq;
}

QJsonArray EventLog::since(int64_t since) const {
    std::lock_guard lock(mutex_);
    QJsonArray out;
    for (auto i = static_cast<std::size_t>(std::max<int64_t>(since, 0)); i < events_.size(); ++i)
        out.append(events_[i]);
    return out;
}

int64_t EventLog::last() const {
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(events_.size());
}

}  // namespace zelvo::sim
