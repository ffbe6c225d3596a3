#pragma once

#include <QString>
#include <optional>

#include "contract/events.h"

namespace zelvo::app {

// The UI's record of one adb serial seen since start.
struct Phone {
    QString serial;
    QString state;  // adb state; "desconectado" once missing from the list
    QString model;
    std::optional<QString> name;
    std::optional<QString> android;
    std::optional<QString> battery;
    int width = 0;
    int height = 0;
    contract::SessionState session = contract::SessionState::closed;
    QString detail;
    QString recordingNotice;
    bool recording = false;
    bool recordOnConnect = false;
    std::optional<double> fps;
    std::optional<double> latency;
    bool controlAllowed = true;
    QString hardwareSerial;  // ro.serialno: the identity shared by twins
    bool screenshotOnConnect = false;
    bool prepared = false;

    bool connected() const { return state == "device"; }
    bool isOpen() const { return session != contract::SessionState::closed; }
    // 192.168.1.18:5555, or a wireless-debugging service name.
    bool wifi() const;
    QString title() const;
    // hardwareSerial, or the serial while that is unknown.
    QString identity() const { return hardwareSerial.isEmpty() ? serial : hardwareSerial; }

    bool operator==(const Phone&) const = default;
};

// The whole number the screens show of a readout (frames per second, latency).
std::optional<long> shownValue(std::optional<double> reading);

// A separator no phone property can hold: "@" and 16 random hex digits, new
// for every query, so a name such as "a@b@14@1x1" cannot pose as other fields.
QString newInfoMarker();

// The script that reads a phone's name, model, Android version, screen size,
// battery, maker and serial number; `marker` is echoed between the parts.
QString infoScript(const QString& marker);

// Reads the info script's output into `t`. False when it has fewer than five
// parts (nothing is changed then). A screen size outside 120…16384 pixels on
// a side is not taken.
bool readInfoOutput(Phone& t, const QString& output, const QString& marker);

// The first IPv4 address of `ip -f inet addr show wlan0`, or "".
QString readIp(const QString& output);

// The mirror's size limit for a short side of `shortSide` (0: none).
int maxSize(int shortSide, int width, int height);

}  // namespace zelvo::app
