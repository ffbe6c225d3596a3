#include "core/platform/program_directory.h"

#include <filesystem>
#include <system_error>

namespace zelvo::platform {

std::string programDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return exe.parent_path().string();
}

}  // namespace zelvo::platform
