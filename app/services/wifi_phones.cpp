#include "app/services/wifi_phones.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include "app/services/adb.h"
#include "app/services/service_texts.h"
#include "app/services/settings.h"

namespace zelvo::app {

WifiPhones::WifiPhones(PhoneRegistry& phones, Settings& settings, std::function<void()> changed,
                       QObject* parent)
    : QObject(parent), phones_(phones), settings_(settings), changed_(std::move(changed)) {
}

QCoro::Task<bool> WifiPhones::connectTo(QString ip) {
    const QStringList args{"connect", ip + ":5555"};
    const QString output = co_await Adb::outputOf(args);
    co_return output.contains("connected to");
}

QCoro::Task<QString> WifiPhones::address(PhonePtr t) {
    const QString output = co_await Adb::shell(t->serial, "ip -f inet addr show wlan0", 8);
    co_return readIp(output);
}

QCoro::Task<std::optional<QString>> WifiPhones::enable(PhonePtr t) {
    QPointer<WifiPhones> alive(this);
    if (t->hardwareSerial.isEmpty()) {
        co_return texts::kWifiWaitForConnection;
    }
    if (t->recording) {
        co_return texts::kWifiStopRecordingFirst;
    }
    if (copying_ && copying_(t->serial)) {
        co_return texts::kWifiWaitForCopies;
    }
    const QString ip = co_await address(t);
    if (!alive) {
        co_return std::nullopt;
    }
    if (ip.isEmpty()) {
        co_return texts::kWifiNoNetwork;
    }
    const QStringList tcpip{"-s", t->serial, "tcpip", "5555"};
    co_await Adb::outputOf(tcpip);
    bool connected = false;
    for (int attempt = 0; attempt < 6 && !connected && alive; ++attempt) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        connected = alive && co_await connectTo(ip);
    }
    if (!alive) {
        co_return std::nullopt;
    }
    if (!connected) {
        const QStringList usb{"-s", t->serial, "usb"};
        co_await Adb::outputOf(usb);
        co_return texts::kWifiUnreachable;
    }
    settings_.wifi.insert(t->hardwareSerial, {ip, t->title()});
    settings_.save();
    changed_();
    co_return std::nullopt;
}

QCoro::Task<> WifiPhones::forget(QString key) {
    QPointer<WifiPhones> alive(this);
    const std::optional<WifiPhone> removed = settings_.wifi.take(key);
    settings_.save();
    changed_();
    if (!removed) {
        co_return;
    }
    const auto& all = phones_.all();
    const auto first = std::find_if(all.begin(), all.end(),
                                    [&](const PhonePtr& t) { return t->hardwareSerial == key; });
    if (first != all.end() && (*first)->connected()) {
        const QStringList usb{"-s", (*first)->serial, "usb"};
        co_await Adb::outputOf(usb);
        if (!alive) {
            co_return;
        }
    }
    const QStringList disconnect{"disconnect", removed->ip + ":5555"};
    co_await Adb::outputOf(disconnect);
}

QCoro::Task<> WifiPhones::refreshAddress(PhonePtr t) {
    QPointer<WifiPhones> alive(this);
    if (t->wifi() || !settings_.wifi.contains(t->hardwareSerial)) {
        co_return;
    }
    const QString ip = co_await address(t);
    if (!alive || ip.isEmpty()) {
        co_return;
    }
    WifiPhone* remembered = settings_.wifi.find(t->hardwareSerial);
    if (remembered == nullptr) {
        co_return;  // forgotten meanwhile
    }
    if (remembered->ip != ip) {
        remembered->ip = ip;
        settings_.save();
    }
    if (!phones_.connectedTwin(*t)) {
        co_await connectTo(ip);
    }
}

QCoro::Task<> WifiPhones::reconnect() {
    if (reconnecting_) {
        co_return;
    }
    QPointer<WifiPhones> alive(this);
    reconnecting_ = true;
    const RememberedWifiPhones remembered = settings_.wifi;
    for (const auto& [key, phone] : remembered) {
        if (!alive) {
            break;
        }
        if (phones_.connected(key)) {
            continue;
        }
        const PhonePtr old = phones_.find(phone.ip + ":5555");
        if (old && !old->connected()) {
            const QStringList disconnect{"disconnect", old->serial};
            co_await Adb::outputOf(disconnect);
            if (!alive) {
                break;
            }
        }
        co_await connectTo(phone.ip);
    }
    if (alive) {
        reconnecting_ = false;
    }
}

QCoro::Task<> WifiPhones::reconnectOffline() {
    QPointer<WifiPhones> alive(this);
    const QStringList args{"reconnect", "offline"};
    co_await Adb::outputOf(args);
    if (alive) {
        co_await reconnect();
    }
}

}  // namespace zelvo::app
