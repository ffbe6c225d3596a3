#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {

// What a zip archive check found.
enum class ZipContents {
    holdsEntry,  // a zip archive with an entry of that name
    notZip,      // no consistent zip archive: no end record, or a central
                 // directory that does not match it
    noEntry,     // a zip archive without that entry
};

// Reads the zip archive in bytes with libzip (its end-of-central-directory
// record and its central directory, checked for consistency) and looks for
// an entry named exactly `entry`, e.g. "classes.dex" in an app's jar. Entry
// contents are not read.
ZipContents zipArchiveEntry(std::string_view bytes, const char* entry);

// The uncompressed bytes of that entry, when the archive holds it and it is
// at most maxSize bytes and reads back whole; nullopt otherwise.
std::optional<std::string> zipEntryBytes(std::string_view bytes, const char* entry,
                                         std::size_t maxSize);

}  // namespace zelvo::platform
