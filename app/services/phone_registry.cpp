#include "app/services/phone_registry.h"

#include <algorithm>

namespace zelvo::app {

PhonePtr PhoneRegistry::find(const QString& serial) const {
    const auto it = std::find_if(phones_.begin(), phones_.end(),
                                 [&](const PhonePtr& t) { return t->serial == serial; });
    return it != phones_.end() ? *it : nullptr;
}

PhonePtr PhoneRegistry::findOrAdd(const QString& serial) {
    if (PhonePtr known = find(serial)) {
        return known;
    }
    auto added = std::make_shared<Phone>();
    added->serial = serial;
    phones_.push_back(added);
    return added;
}

std::vector<PhonePtr> PhoneRegistry::twins(const Phone& t) const {
    std::vector<PhonePtr> out;
    if (t.hardwareSerial.isEmpty()) {
        return out;
    }
    for (const PhonePtr& other : phones_) {
        if (other.get() != &t && other->hardwareSerial == t.hardwareSerial) {
            out.push_back(other);
        }
    }
    return out;
}

PhonePtr PhoneRegistry::connectedTwin(const Phone& t) const {
    for (const PhonePtr& twin : twins(t)) {
        if (twin->connected()) {
            return twin;
        }
    }
    return nullptr;
}

bool PhoneRegistry::connected(const QString& hardwareSerial) const {
    return std::any_of(phones_.begin(), phones_.end(), [&](const PhonePtr& t) {
        return t->hardwareSerial == hardwareSerial && t->connected();
    });
}

}  // namespace zelvo::app
