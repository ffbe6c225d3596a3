#include "tools/phone-sim/vfs.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "tools/phone-sim/phone_state.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStorage = "/storage/emulated/0";
// Folders the shell user may write in.
constexpr const char* kWritable[] = {"/storage/emulated/0", "/data/local/tmp"};
// Made-up /proc/meminfo (kB, as the kernel prints it).
constexpr const char* kMeminfo =
    "MemTotal:        7833272 kB\n"
    "MemFree:          412788 kB\n"
    "MemAvailable:    3551760 kB\n"
    "Buffers:            5212 kB\n"
    "Cached:          3148252 kB\n"
    "SwapCached:        10432 kB\n";

bool under(const std::string& path, const std::string& root) {
    return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

Vfs::Vfs(fs::path storage, fs::path root, const PhoneState& state)
    : storage_(std::move(storage)),
      root_(std::move(root)),
      state_(state),
      bootTime_(std::chrono::steady_clock::now()) {
    build();
}

void Vfs::build() {
    std::error_code ec;
    for (const char* dir :
         {"acct", "apex", "cache", "config", "data/local/tmp", "dev", "etc", "mnt", "odm", "proc",
          "product", "storage/emulated", "storage/self", "sys", "system/app", "system/bin",
          "system/etc", "system_ext", "vendor"})
        fs::create_directories(root_ / dir, ec);
    fs::create_directories(storage_, ec);
    const fs::path storage = fs::absolute(storage_, ec);
    for (const char* link : {"sdcard", "storage/emulated/0", "storage/self/primary"})
        fs::create_directory_symlink(storage, root_ / link, ec);
    std::ofstream(root_ / "dev/null");
    std::ofstream(root_ / "proc/meminfo") << kMeminfo;
    std::ofstream(root_ / "proc/uptime") << "0.00 0.00\n";
    std::ofstream(root_ / "system/build.prop")
        << "ro.build.version.sdk=" << state_.property("ro.build.version.sdk") << '\n';
}

std::string Vfs::resolve(const std::string& cwd, const std::string& path) {
    const std::string joined = path.starts_with('/') ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    std::istringstream in(joined);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

fs::path Vfs::hostPath(const std::string& phonePath) const {
    const std::string path = resolve("/", phonePath);
    return path == "/" ? root_ : root_ / path.substr(1);
}

std::string Vfs::canonical(const std::string& phonePath) {
    const std::string path = resolve("/", phonePath);
    for (const char* alias : {"/sdcard", "/storage/self/primary"}) {
        if (under(path, alias))
            return kStorage + path.substr(std::string(alias).size());
    }
    return path;
}

std::optional<std::string> Vfs::writeError(const std::string& phonePath,
                                           std::uint64_t bytes) const {
    const std::string path = canonical(phonePath);
    bool writable = false;
    for (const char* root : kWritable)
        writable = writable || (under(path, root) && path != root);
    if (!writable)
        return under(path, "/data") || under(path, "/storage") ? "Permission denied"
                                                               : "Read-only file system";
    if (state_.readOnly(path) || state_.readOnly(phonePath))
        return "Read-only file system";
    if (under(path, kStorage) && state_.flag("storage-full") && bytes > 0)
        return "No space left on device";
    return std::nullopt;
}

std::optional<std::string> Vfs::readFile(const std::string& phonePath) const {
    const std::string path = resolve("/", phonePath);
    if (path == "/proc/uptime") {
        const double up =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - bootTime_).count() +
            86400.0 * 3.25;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.2f\n", up, up * 3.7);
        return text;
    }
    std::error_code ec;
    const fs::path host = hostPath(path);
    if (!fs::is_regular_file(host, ec))
        return std::nullopt;
    return slurp(host);
}

std::uint64_t Vfs::storageUsed() const {
    std::uint64_t used = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(storage_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            used += it->file_size(ec);
    }
    return used;
}

}  // namespace zelvo::sim
