#pragma once

#include <QObject>
#include <functional>

#include "app/services/event_logger.h"
#include "contract/events.h"
#include "engine/encodable_value.h"

namespace zelvo::app {

class ZelvoCore;

// Where every event of the native core enters the UI: it is appended to the
// optional event log, read with the channel contract and handed on as its
// typed value. An event the contract cannot read is only logged.
class EventIntake : public QObject {
  public:
    using Handler = std::function<void(const contract::Event& event)>;

    // Starts the core's event stream.
    EventIntake(ZelvoCore& core, Handler handle, QObject* parent = nullptr);

  private:
    void take(const engine::EncodableValue& value);

    EventLogger log_;
    Handler handle_;
};

}  // namespace zelvo::app
