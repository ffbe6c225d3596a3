#include "app/services/phone_registry.h"

#include <algorithm>

namespace zelvo::app {

TelefonoPtr PhoneRegistry::find(const QString& serial) const {
    const auto it = std::find_if(phones_.begin(), phones_.end(),
                                 [&](const TelefonoPtr& t) { return t->serial == serial; });
    return it != phones_.end() ? *it : nullptr;
}

TelefonoPtr PhoneRegistry::findOrAdd(const QString& serial) {
    if (TelefonoPtr known = find(serial)) {
        return known;
    }
    auto added = std::make_shared<Telefono>();
    added->serial = serial;
    phones_.push_back(added);
    return added;
}

std::vector<TelefonoPtr> PhoneRegistry::twins(const Telefono& t) const {
    std::vector<TelefonoPtr> out;
    if (t.serieEquipo.isEmpty()) {
        return out;
    }
    for (const TelefonoPtr& other : phones_) {
        if (other.get() != &t && other->serieEquipo == t.serieEquipo) {
            out.push_back(other);
        }
    }
    return out;
}

TelefonoPtr PhoneRegistry::connectedTwin(const Telefono& t) const {
    for (const TelefonoPtr& twin : twins(t)) {
        if (twin->conectado()) {
            return twin;
        }
    }
    return nullptr;
}

bool PhoneRegistry::connected(const QString& serieEquipo) const {
    return std::any_of(phones_.begin(), phones_.end(), [&](const TelefonoPtr& t) {
        return t->serieEquipo == serieEquipo && t->conectado();
    });
}

}  // namespace zelvo::app
