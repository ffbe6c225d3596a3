#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/services/phone_registry.h"

namespace zelvo::app {

class Settings;

// Phones reached over the local network (adb on port 5555), remembered in
// the settings under their own serial number: switching a phone to Wi-Fi,
// forgetting it, keeping its address current, and the reconnection pass that
// looks for every remembered phone, one pass at a time.
class WifiPhones : public QObject {
  public:
    // `changed` runs after the remembered phones changed.
    WifiPhones(PhoneRegistry& phones, Settings& settings, std::function<void()> changed,
               QObject* parent = nullptr);

    // Whether a transfer of that serial waits or runs: the switch waits for it.
    void setCopyingCheck(std::function<bool(const QString& serial)> copying) {
        copying_ = std::move(copying);
    }

    // A message for the user, or nothing when the phone now also answers over Wi-Fi.
    QCoro::Task<std::optional<QString>> enable(PhonePtr t);
    QCoro::Task<> forget(QString key);
    // A cable phone remembered for Wi-Fi: its current address is stored, and
    // adb connects to it unless a twin is already connected.
    QCoro::Task<> refreshAddress(PhonePtr t);
    // The reconnection pass, in the stored order; a pass asked for while one
    // runs is dropped.
    QCoro::Task<> reconnect();
    // adb's "reconnect offline", then the pass.
    QCoro::Task<> reconnectOffline();

  private:
    QCoro::Task<bool> connectTo(QString ip);
    QCoro::Task<QString> address(PhonePtr t);

    PhoneRegistry& phones_;
    Settings& settings_;
    std::function<void()> changed_;
    std::function<bool(const QString&)> copying_;
    bool reconnecting_ = false;
};

}  // namespace zelvo::app
