#pragma once

#include <QString>

// What the build says about the program: its version and its maker, both
// settings of the build (ZELVO_MAKER in CMake).
namespace zelvo::app::build_info {

QString version();
// "Zelvo Mirror" and the version.
QString appTitle();
QString maker();

}  // namespace zelvo::app::build_info
