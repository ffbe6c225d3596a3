#include "app/services/event_intake.h"

#include "app/services/zelvo_core.h"

namespace zelvo::app {

EventIntake::EventIntake(ZelvoCore& core, Handler handle, QObject* parent)
    : QObject(parent), handle_(std::move(handle)) {
    connect(&core, &ZelvoCore::eventArrived, this, &EventIntake::take);
    core.listen();
}

void EventIntake::take(const engine::EncodableValue& value) {
    log_.logEvent(ZelvoCore::map(value));
    if (const auto event = contract::eventFromValue(value)) {
        handle_(*event);
    }
}

}  // namespace zelvo::app
