#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvo::host {

// The program's version, from the build (the CMake project version).
const char* programVersion();

// What "--version" or "--help" prints, when one of them is among the
// arguments (the first of the two wins); nothing otherwise. Both are
// answered before any window or display is touched.
std::optional<std::string> informationRequested(const std::vector<std::string>& arguments);

}  // namespace zelvo::host
