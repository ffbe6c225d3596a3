#include "core/session/tweaks/stay_awake.h"

#include <chrono>
#include <thread>

namespace zelvo {
namespace {

constexpr std::string_view kGet = "settings get global stay_on_while_plugged_in";
constexpr std::string_view kPut = "settings put global stay_on_while_plugged_in ";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool StayAwake::isValue(std::string_view value) {
    return (value.size() == 1 || value.size() == 2) && isDigit(value.front()) &&
           isDigit(value.back());
}

void StayAwake::prepare(bool keepAwake) {
    const std::string key = lettersAndDigits(withoutTrailingSpace(adb_("getprop ro.serialno")));
    path_ = restoreFilePath(restoreFilesFolder(), "despierto-", key);
    if (path_.empty())
        return;
    if (std::string left = readFirstLine(path_); isValue(left)) {
        // An earlier run ended without putting the setting back.
        adb_(std::string(kPut) + left);
        original_ = std::move(left);
        return;
    }
    if (!keepAwake)
        return;  // the server leaves the setting alone: nothing to remember
    std::string value = withoutTrailingSpace(adb_(kGet));
    if (value == "null")
        value = "0";  // never set: the phone's default
    if (isValue(value)) {
        writeRestoreFile(path_, value);
        original_ = std::move(value);
    }
}

void StayAwake::restore() {
    if (original_.empty())
        return;
    // The server puts its own value back as it ends; ours goes after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    adb_(std::string(kPut) + original_);
    if (withoutTrailingSpace(adb_(kGet)) == original_)
        removeRestoreFile(path_);
    original_.clear();
}

}  // namespace zelvo
