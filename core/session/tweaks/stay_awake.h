#pragma once

#include <string>

#include "core/session/tweaks/phone_settings_files.h"

namespace zelvo {

// The phone's stay_on_while_plugged_in setting, which the video server
// changes while it runs when the mirror keeps the phone awake. The value from
// before is kept in a restore file named after the phone's own serial
// number ("despierto-<ro.serialno's letters and digits>.txt", the same for a
// cable and a Wi-Fi connection of one phone), so that the next connection
// repairs what a killed run left changed.
//
// Used on the session thread only: prepare() before each attempt's server
// starts, restore() at its end while the phone is present.
class StayAwake {
  public:
    explicit StayAwake(PhoneCommand adb) : adb_(std::move(adb)) {}

    void prepare(bool keepAwake);
    // Puts the original back 500 ms after the server ended; the file goes
    // once the phone reads back that value, and stays for the next
    // connection otherwise.
    void restore();

    // A setting value: one or two characters, a digit first and last.
    static bool isValue(std::string_view value);

  private:
    PhoneCommand adb_;
    std::string original_;
    std::string path_;
};

}  // namespace zelvo
