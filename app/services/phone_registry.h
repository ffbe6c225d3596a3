#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/services/phone.h"

namespace zelvo::app {

using PhonePtr = std::shared_ptr<Phone>;

// The phones adb has listed since start, in the order first listed, with the
// lookups the parts of the phones service share.
class PhoneRegistry {
  public:
    const std::vector<PhonePtr>& all() const { return phones_; }
    PhonePtr find(const QString& serial) const;
    // The record of a serial, made at the end of the list when new.
    PhonePtr findOrAdd(const QString& serial);
    template <class Predicate>
    void removeIf(Predicate predicate) {
        std::erase_if(phones_, predicate);
    }

    // The other records of the same phone: same hardwareSerial, not empty.
    std::vector<PhonePtr> twins(const Phone& t) const;
    // The first twin adb lists as "device", or null.
    PhonePtr connectedTwin(const Phone& t) const;
    // Whether a record of the phone with that serial number is connected.
    bool connected(const QString& hardwareSerial) const;

  private:
    std::vector<PhonePtr> phones_;
};

}  // namespace zelvo::app
