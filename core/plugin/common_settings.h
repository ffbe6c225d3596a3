#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "contract/requests.h"
#include "core/session/session_window.h"

namespace zelvo {

struct CommonSettingsValues {
    std::string recordingsFolder;  // empty: the default folder
    bool mkv = false;              // recordings go to MKV instead of MP4
    ShortcutCodes shortcuts = kDefaultShortcuts;
};

// The process-wide settings the UI pushes with "ajustes"; read from any
// thread (recorder, phone windows), written on the GUI thread.
class CommonSettings {
  public:
    // Folder and MKV flag are replaced; the given codes overwrite the stored
    // ones from the first on (at most five), the rest keep their values.
    void update(const contract::CommonSettingsRequest& request);
    CommonSettingsValues snapshot() const;

  private:
    mutable std::mutex mutex_;
    CommonSettingsValues values_;
};

}  // namespace zelvo
