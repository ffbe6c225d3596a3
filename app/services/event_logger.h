#pragma once

#include <QString>
#include <QVariantMap>

namespace zelvo::app {

// The optional event log: when ZELVO_LOG names a file, every native event is
// appended to it as one line, "<local ISO time> <event>". Clipboard texts are
// logged only by their length.
class EventLogger {
  public:
    EventLogger();  // reads ZELVO_LOG
    explicit EventLogger(QString file) : file_(std::move(file)) {}

    void logEvent(const QVariantMap& event) const;
    static QString line(const QVariantMap& event);

  private:
    QString file_;
};

}  // namespace zelvo::app
