#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace zelvo::server {

// The phone-side video server is an outside component the user supplies
// once: a zip archive (the phone's app_process loads its classes.dex). It is
// checked before it is ever pushed, so a missing or wrong file is said
// plainly instead of being found out by a phone.

// The real one is well under 1 MiB.
inline constexpr std::int64_t kMaxServerFileSize = 16 * 1024 * 1024;

// Set by the tests and --demo only: the simulated phone's own test server
// archive (bin/zelvo-phone-sim-server.zip), used instead of looking in the
// places below. Never a file named like the real server.
inline constexpr char kTestServerVariable[] = "ZELVO_PHONE_SIM_SERVER";

// Why a server file cannot be used.
enum class ServerFileProblem {
    missing,     // no file where it is looked for
    notAFile,    // a folder or a device, not a regular file
    unreadable,  // no permission, or reading failed
    tooLarge,    // above kMaxServerFileSize
    notZip,      // not a zip archive
    noDex,       // a zip archive without classes.dex
};

// The problem's text for the user, one sentence, e.g. "El archivo no es un
// servidor del teléfono: no es un archivo zip."
std::string_view describe(ServerFileProblem problem);

// Checks one file as described above.
std::optional<ServerFileProblem> checkServerFile(const std::string& path);

// Where a server the user chose is kept:
// $XDG_DATA_HOME/zelvo-mirror/scrcpy-server (~/.local/share/... by default).
std::string userServerFilePath();

// The server file in use and whether it can be used.
struct ServerFile {
    // The file found, or where it should go (userServerFilePath()) when missing.
    std::string path;
    std::optional<ServerFileProblem> problem;
    bool usable() const { return !problem.has_value(); }
};

// Looks for the server, in order: the test archive named by
// kTestServerVariable when set; "scrcpy-server" beside the program (where a
// packager may put it); userServerFilePath(). The first of them that passes
// the check is the one in use; when none does, the first that exists, with
// its problem (a broken file beside the program does not hide a good one the
// user chose).
ServerFile findServerFile();

// Checks the file the user chose and copies it to userServerFilePath() with
// mode 0644 (written under a temporary name in that folder, then renamed).
// The installed file as findServerFile() now sees it, or the Spanish reason
// the chosen file was refused or could not be copied.
Result<ServerFile, std::string> installServerFile(const std::string& chosen);

}  // namespace zelvo::server
