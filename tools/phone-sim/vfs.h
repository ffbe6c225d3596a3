#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::sim {

class PhoneState;

// The phone's file system. A private root folder holds the usual top-level
// folders (read-only), /data/local/tmp (writable) and /proc; /sdcard,
// /storage/self/primary and /storage/emulated/0 are links to the shared
// storage folder of the host. Phone paths are absolute and use '/'.
class Vfs {
  public:
    // storage: the shared storage folder; root: an empty folder to build the tree in.
    Vfs(std::filesystem::path storage, std::filesystem::path root, const PhoneState& state);

    // An absolute, lexically normal phone path: "sdcard//a/../b" in "/" -> "/sdcard/b".
    static std::string resolve(const std::string& cwd, const std::string& path);
    // Where a phone path lives on the host.
    std::filesystem::path hostPath(const std::string& phonePath) const;
    // The storage alias of a path, for comparisons: "/sdcard/x" -> "/storage/emulated/0/x".
    static std::string canonical(const std::string& phonePath);

    // Why writing (creating, deleting) phonePath would fail, as the phone
    // says it: "Read-only file system", "Permission denied" or
    // "No space left on device"; nothing when allowed. bytes: what the
    // write adds.
    std::optional<std::string> writeError(const std::string& phonePath,
                                          std::uint64_t bytes = 0) const;

    // Made-up files (/proc/uptime changes with time) or the host file's bytes.
    std::optional<std::string> readFile(const std::string& phonePath) const;

    const std::filesystem::path& storage() const { return storage_; }
    // Bytes used in the shared storage.
    std::uint64_t storageUsed() const;

  private:
    void build();

    const std::filesystem::path storage_;
    const std::filesystem::path root_;
    const PhoneState& state_;
    const std::chrono::steady_clock::time_point bootTime_;
};

}  // namespace zelvo::sim
