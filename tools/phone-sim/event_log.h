#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace zelvo::sim {

// Everything the phone received, in order: adb transports and service
// requests, control messages, program events. Each event gets a sequence
// number (from 1) and a time; with a file, each is also appended there as
// one JSON line: {"seq":3,"time":"2024-05-01T10:00:00.123","type":"service","service":"sync:"}.
class EventLog {
  public:
    explicit EventLog(const std::string& file = {});

    int64_t append(QJsonObject event);
    // The events with a sequence number above `since`.
    QJsonArray since(int64_t since) const;
    int64_t last() const;

  private:
    mutable std::mutex mutex_;
    std::vector<QJsonObject> events_;
    std::ofstream file_;
};

}  // namespace zelvo::sim
