#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/services/telefono.h"

namespace zelvo::app {

using TelefonoPtr = std::shared_ptr<Telefono>;

// The phones adb has listed since start, in the order first listed, with the
// lookups the parts of the phones service share.
class PhoneRegistry {
  public:
    const std::vector<TelefonoPtr>& all() const { return phones_; }
    TelefonoPtr find(const QString& serial) const;
    // The record of a serial, made at the end of the list when new.
    TelefonoPtr findOrAdd(const QString& serial);
    template <class Predicate>
    void removeIf(Predicate predicate) {
        std::erase_if(phones_, predicate);
    }

    // The other records of the same phone: same serieEquipo, not empty.
    std::vector<TelefonoPtr> twins(const Telefono& t) const;
    // The first twin adb lists as "device", or null.
    TelefonoPtr connectedTwin(const Telefono& t) const;
    // Whether a record of the phone with that serial number is connected.
    bool connected(const QString& serieEquipo) const;

  private:
    std::vector<TelefonoPtr> phones_;
};

}  // namespace zelvo::app
