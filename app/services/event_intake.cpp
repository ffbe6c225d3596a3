#include "app/services/event_intake.h"

#include "app/services/zelvo_core.h"

namespace zelvo::app {

EventIntake::EventIntake(ZelvoCore& core, Handler handle, QObject* parent)
    : QObject(parent), handle_(std::move(handle)) {
    connect(&core, &ZelvoCore::evento, this, &EventIntake::take);
    core.escuchar();
}

void EventIntake::take(const engine::EncodableValue& value) {
    log_.anotar(ZelvoCore::mapa(value));
    if (const auto event = contract::eventFromValue(value)) {
        handle_(*event);
    }
}

}  // namespace zelvo::app
