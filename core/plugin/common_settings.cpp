#include "core/plugin/common_settings.h"

#include <algorithm>

namespace zelvo {

void CommonSettings::update(std::string folder, bool mkv, const std::vector<int32_t>& codes) {
    std::lock_guard lock(mutex_);
    values_.recordingsFolder = std::move(folder);
    values_.mkv = mkv;
    const std::size_t count = std::min(codes.size(), values_.shortcuts.size());
    for (std::size_t i = 0; i < count; ++i)
        values_.shortcuts[i] = static_cast<uint32_t>(codes[i]);
}

CommonSettingsValues CommonSettings::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

}  // namespace zelvo
