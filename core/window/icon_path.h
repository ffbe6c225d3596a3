#pragma once

#include <QPainterPath>
#include <string_view>

namespace zelvo {

// Reads an icon written in the frame's small path language, in a 24 x 24
// design grid. Commands: M/m, L/l, H/h, V/v, A/a (rotation ignored), Z/z;
// upper case absolute, lower case relative; numbers without a letter repeat
// the previous command (after M/m they are lines). Any other letter, or a
// number that cannot be read, ends the path there; what was read stays.
//   "M2 12h20"                         -> one horizontal line
//   "M5 12a7 7 0 0 1 14 0a7 7 0 0 1 -14 0z" -> a circle of radius 7 at 12,12
QPainterPath parseIconPath(std::string_view text);

}  // namespace zelvo
