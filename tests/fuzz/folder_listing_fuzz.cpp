// What the phone prints for a folder listing and for its free space: every
// entry read is a child of the folder asked for, visible, with a size that is
// not negative, folders first; a storage figure is never negative.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "app/services/phone_content/folder_listing.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool filesStarted = false;
    for (const QString& folder : {QString("/sdcard/Download"), QString("/")}) {
        filesStarted = false;
        for (const FolderEntry& e : readPhoneListing(text, folder).entries) {
            const QString prefix = folder == "/" ? folder : folder + "/";
            zelvo::fuzz::check(e.path == prefix + e.name);
            zelvo::fuzz::check(!e.name.isEmpty() && !e.name.startsWith('.') &&
                               !e.name.contains('/'));
            zelvo::fuzz::check(e.size >= 0 && (!e.folder || e.size == 0));
            zelvo::fuzz::check(!(filesStarted && e.folder));
            filesStarted = filesStarted || !e.folder;
        }
    }
    if (const auto space = readDiskFree(text)) {
        zelvo::fuzz::check(space->free >= 0 && space->total >= 0);
    }
    return 0;
}
