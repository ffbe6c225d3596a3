#pragma once

#include <string>

namespace zelvo {

// The user's folders the UI asks for with "carpetas". Each is an absolute
// path, or "" when the desktop does not name one or it cannot be created.
struct CoreFolders {
    std::string videos;     // <Videos>/Zelvo Mirror, created if missing
    std::string pictures;   // <Pictures>/Zelvo Mirror, created if missing
    std::string downloads;  // <Downloads>, as the desktop names it
};

CoreFolders coreFolders();

}  // namespace zelvo
