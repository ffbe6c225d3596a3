#include "core/plugin/common_settings.h"

#include <algorithm>

namespace zelvo {

void CommonSettings::update(const contract::CommonSettingsRequest& request) {
    std::lock_guard lock(mutex_);
    values_.recordingsFolder = request.recordingsFolder;
    values_.mkv = request.mkv;
    const std::size_t count = std::min(request.shortcuts.size(), values_.shortcuts.size());
    for (std::size_t i = 0; i < count; ++i)
        values_.shortcuts[i] = static_cast<uint32_t>(request.shortcuts[i]);
}

CommonSettingsValues CommonSettings::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

}  // namespace zelvo
