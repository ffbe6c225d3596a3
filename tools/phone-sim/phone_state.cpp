#include "tools/phone-sim/phone_state.h"

#include <QJsonArray>
#include <algorithm>

namespace zelvo::sim {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

bool isLandscape(int rotation) {
    return rotation % 2 == 1;
}

}  // namespace

PhoneState::PhoneState(Identity identity) : identity_(std::move(identity)) {
    settings_["system/show_touches"] = "0";
    settings_["system/screen_off_timeout"] = "60000";
    settings_["global/stay_on_while_plugged_in"] = "0";
    settings_["global/adb_enabled"] = "1";
    settings_["secure/android_id"] = "5a3c9e1f0b2d4c68";
}

std::map<std::string, std::string> PhoneState::properties() const {
    return {
        {"ro.serialno", identity_.serial},
        {"ro.boot.serialno", identity_.serial},
        {"ro.product.model", identity_.model},
        {"ro.product.marketname", identity_.marketName},
        {"ro.product.manufacturer", identity_.manufacturer},
        {"ro.product.brand", identity_.manufacturer},
        {"ro.product.name", "sim_" + identity_.model},
        {"ro.product.device", "sim"},
        {"ro.build.version.release", identity_.android},
        {"ro.build.version.sdk", identity_.sdk},
        {"ro.build.version.security_patch", "2024-05-05"},
        {"ro.product.cpu.abi", "x86_64"},
        {"persist.security.adbinput", ""},
        {"sys.boot_completed", "1"},
    };
}

std::string PhoneState::property(const std::string& name) const {
    const auto all = properties();
    const auto it = all.find(name);
    return it == all.end() ? std::string() : it->second;
}

std::string PhoneState::setting(const std::string& ns, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = settings_.find(ns + "/" + name);
    return it == settings_.end() ? "null" : it->second;
}

void PhoneState::putSetting(const std::string& ns, const std::string& name,
                            const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        settings_[ns + "/" + name] = value;
    }
    notify("settings");
}

std::string PhoneState::userRotation() const {
    std::lock_guard lock(mutex_);
    return userRotation_;
}

void PhoneState::setUserRotation(const std::string& mode) {
    {
        std::lock_guard lock(mutex_);
        userRotation_ = mode;
        if (mode.size() == 6 && mode.starts_with("lock ") && !flags_.contains("refuse-rotation"))
            displayRotation_ = mode[5] - '0';
    }
    notify("rotation");
}

int PhoneState::displayRotation() const {
    std::lock_guard lock(mutex_);
    return displayRotation_;
}

void PhoneState::rotateDevice() {
    {
        std::lock_guard lock(mutex_);
        if (flags_.contains("refuse-rotation"))
            return;
        displayRotation_ = isLandscape(displayRotation_) ? 0 : 1;
    }
    notify("rotation");
}

ScreenSize PhoneState::displaySize() const {
    const ScreenSize physical = identity_.screen;
    if (isLandscape(displayRotation()))
        return {physical.height, physical.width};
    return physical;
}

std::string PhoneState::clipboard() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

void PhoneState::setClipboard(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        clipboard_ = text;
    }
    notify("clipboard");
}

bool PhoneState::displayPower() const {
    std::lock_guard lock(mutex_);
    return displayPower_;
}

void PhoneState::setDisplayPower(bool on) {
    {
        std::lock_guard lock(mutex_);
        displayPower_ = on;
    }
    notify("display-power");
}

std::string PhoneState::textField() const {
    std::lock_guard lock(mutex_);
    return textField_;
}

void PhoneState::setTextField(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        textField_ = text;
    }
    notify("text");
}

std::vector<std::string> PhoneState::packages() const {
    std::lock_guard lock(mutex_);
    return packages_;
}

void PhoneState::addPackage(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(packages_.begin(), packages_.end(), name) != packages_.end())
            return;
        packages_.push_back(name);
    }
    notify("packages");
}

std::string PhoneState::installResult() const {
    std::lock_guard lock(mutex_);
    return installResult_;
}

void PhoneState::setInstallResult(const std::string& text) {
    std::lock_guard lock(mutex_);
    installResult_ = text;
}

bool PhoneState::flag(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return flags_.contains(name);
}

void PhoneState::setFlag(const std::string& name, bool on) {
    {
        std::lock_guard lock(mutex_);
        if (on)
            flags_.insert(name);
        else
            flags_.erase(name);
    }
    notify("flags");
}

bool PhoneState::readOnly(const std::string& phonePath) const {
    std::lock_guard lock(mutex_);
    return std::any_of(readOnly_.begin(), readOnly_.end(), [&](const std::string& root) {
        return phonePath == root || (phonePath.starts_with(root) &&
                                     (root.ends_with('/') || phonePath[root.size()] == '/'));
    });
}

void PhoneState::addReadOnly(const std::string& phonePath) {
    std::lock_guard lock(mutex_);
    readOnly_.push_back(phonePath);
}

int64_t PhoneState::slowSyncRate() const {
    std::lock_guard lock(mutex_);
    return slowSyncRate_;
}

void PhoneState::setSlowSyncRate(int64_t bytesPerSecond) {
    std::lock_guard lock(mutex_);
    slowSyncRate_ = bytesPerSecond;
}

int PhoneState::programStarted(const std::string& className, const std::vector<std::string>& args) {
    int id;
    {
        std::lock_guard lock(mutex_);
        id = nextProgramId_++;
        programs_[id] = {className, args};
    }
    notify("programs");
    return id;
}

void PhoneState::programEnded(int id) {
    {
        std::lock_guard lock(mutex_);
        programs_.erase(id);
    }
    notify("programs");
}

QJsonObject PhoneState::toJson() const {
    QJsonObject props;
    for (const auto& [name, value] : properties())
        props[q(name)] = q(value);
    std::lock_guard lock(mutex_);
    QJsonObject settings;
    for (const auto& [key, value] : settings_)
        settings[q(key)] = q(value);
    QJsonArray packages;
    for (const auto& name : packages_)
        packages.append(q(name));
    QJsonArray flags;
    for (const auto& name : flags_)
        flags.append(q(name));
    QJsonArray programs;
    for (const auto& [id, program] : programs_) {
        QJsonArray args;
        for (const auto& arg : program.args)
            args.append(q(arg));
        programs.append(QJsonObject{{"id", id}, {"class", q(program.className)}, {"args", args}});
    }
    const ScreenSize physical = identity_.screen;
    const bool landscape = isLandscape(displayRotation_);
    return QJsonObject{
        {"properties", props},
        {"settings", settings},
        {"userRotation", q(userRotation_)},
        {"rotation", displayRotation_},
        {"screen", QJsonObject{{"width", landscape ? physical.height : physical.width},
                               {"height", landscape ? physical.width : physical.height}}},
        {"clipboard", q(clipboard_)},
        {"displayPower", displayPower_},
        {"textField", q(textField_)},
        {"packages", packages},
        {"flags", flags},
        {"installResult", q(installResult_)},
        {"programs", programs},
    };
}

int PhoneState::addObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    const int id = nextObserverId_++;
    observers_[id] = std::move(observer);
    return id;
}

void PhoneState::removeObserver(int id) {
    std::lock_guard lock(observerMutex_);
    observers_.erase(id);
}

void PhoneState::notify(const std::string& what) {
    std::lock_guard lock(observerMutex_);
    for (const auto& [id, observer] : observers_)
        observer(what);
}

}  // namespace zelvo::sim
