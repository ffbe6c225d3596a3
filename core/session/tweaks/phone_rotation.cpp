#include "core/session/tweaks/phone_rotation.h"

#include <chrono>

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kRefused = "Esta app no permite girar. ";
constexpr std::string_view kAutoRotateOff =
    "El giro automático está apagado: actívalo en el teléfono para que gire solo.";

constexpr auto kPictureCheck = 100ms;
constexpr int kPictureChecks = 20;

bool isLandscape(PictureSize size) {
    return size.width > size.height;
}

}  // namespace

PhoneRotation::PhoneRotation(const std::string& serial, Hooks hooks)
    : hooks_(std::move(hooks)), key_(lettersAndDigits(serial)) {
}

bool PhoneRotation::isMode(std::string_view mode) {
    return mode == "free" ||
           (mode.size() == 6 && mode.starts_with("lock ") && mode[5] >= '0' && mode[5] <= '3');
}

bool PhoneRotation::turn() {
    if (busy_.exchange(true))
        return false;
    worker_.start("zelvo-rotation", [this](const platform::StopToken& stop) {
        turnNow(stop);
        busy_ = false;
    });
    return true;
}

void PhoneRotation::turnNow(const platform::StopToken& stop) {
    std::lock_guard guard(lock_);
    const std::string mode = withoutTrailingSpace(hooks_.adb("wm user-rotation"));
    if (!isMode(mode)) {
        // A phone that does not tell its mode is turned the plain way.
        hooks_.rotateDevice();
        return;
    }
    if (savedMode_.empty())
        keepMode(mode);
    const bool landscape = isLandscape(hooks_.shownFrameSize());
    hooks_.adb(landscape ? "wm user-rotation lock 0" : "wm user-rotation lock 1");
    const bool turned = waitForOrientation(landscape, stop);
    if (stop.stopRequested())
        return;  // the mirror is closing: nobody waits for the outcome
    const bool free = savedMode_ == "free";
    if (turned && free)
        return;
    std::string text;
    if (!turned)
        text += kRefused;
    if (!free)
        text += kAutoRotateOff;
    hooks_.notice(std::move(text));
}

// Whether the picture left the given orientation within 2 s.
bool PhoneRotation::waitForOrientation(bool landscape, const platform::StopToken& stop) {
    for (int check = 0; check < kPictureChecks; ++check) {
        if (!stop.sleepFor(kPictureCheck))
            break;
        if (isLandscape(hooks_.shownFrameSize()) != landscape)
            return true;
    }
    return isLandscape(hooks_.shownFrameSize()) != landscape;
}

void PhoneRotation::restore() {
    std::lock_guard guard(lock_);
    const std::string path = restoreFilePath(restoreFilesFolder(), "giro-", key_);
    if (savedMode_.empty()) {
        // A file with anything but a mode in it is junk and stays unused.
        if (std::string stored = readFirstLine(path); isMode(stored))
            savedMode_ = std::move(stored);
    }
    if (savedMode_.empty())
        return;
    hooks_.adb("wm user-rotation " + savedMode_);
    keepMode({});
}

// Remembers the mode to put back, in memory and in the restore file; an
// empty mode deletes the file.
void PhoneRotation::keepMode(std::string mode) {
    savedMode_ = std::move(mode);
    const std::string path = restoreFilePath(restoreFilesFolder(), "giro-", key_);
    if (savedMode_.empty())
        removeRestoreFile(path);
    else
        writeRestoreFile(path, savedMode_);
}

}  // namespace zelvo
