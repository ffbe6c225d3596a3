#include "tools/phone-sim/media_store.h"

#include <algorithm>
#include <filesystem>

#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

int mediaType(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* image :
         {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic", ".heif", ".bmp", ".dng"})
        if (extension == image)
            return 1;
    for (const char* video : {".mp4", ".mov", ".mkv", ".webm", ".3gp", ".m4v"})
        if (extension == video)
            return 3;
    return 0;
}

}  // namespace

MediaStore::MediaStore(const Vfs& vfs) : vfs_(vfs) {
}

int64_t MediaStore::idOf(const std::string& canonicalPath) {
    std::lock_guard lock(mutex_);
    const auto [it, added] = ids_.try_emplace(canonicalPath, nextId_);
    if (added)
        ++nextId_;
    return it->second;
}

std::vector<MediaStore::Item> MediaStore::scan() {
    std::vector<Item> items;
    for (const char* folder : {"DCIM", "Pictures", "Movies"}) {
        const fs::path root = vfs_.storage() / folder;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with('.')) {
                if (it->is_directory(ec))
                    it.disable_recursion_pending();
                continue;
            }
            const int type = mediaType(it->path().extension().string());
            if (type == 0 || !it->is_regular_file(ec))
                continue;
            const std::string path = "/storage/emulated/0/" +
                                     fs::relative(it->path(), vfs_.storage(), ec).generic_string();
            const auto modified = std::chrono::file_clock::to_sys(it->last_write_time(ec));
            items.push_back(
                {idOf(path), type, it->file_size(ec),
                 std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch())
                     .count(),
                 path});
        }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
    return items;
}

std::optional<MediaStore::Item> MediaStore::find(int64_t id) {
    for (auto& item : scan())
        if (item.id == id)
            return item;
    return std::nullopt;
}

const std::string& MediaStore::thumbnail() {
    // A 16x16 baseline JPEG (blue), 223 bytes.
    static const std::string jpeg(
        "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x02\x00\x00\x01"
        "\x00\x01\x00\x00\xff\xfe\x00\x10\x4c\x61\x76\x63\x35\x39\x2e\x33"
        "\x37\x2e\x31\x30\x30\x00\xff\xdb\x00\x43\x00\x08\x14\x14\x17\x14"
        "\x17\x1b\x1b\x1b\x1b\x1b\x1b\x20\x1e\x20\x21\x21\x21\x20\x20\x20"
        "\x20\x21\x21\x21\x24\x24\x24\x2a\x2a\x2a\x24\x24\x24\x21\x21\x24"
        "\x24\x28\x28\x2a\x2a\x2e\x2f\x2e\x2b\x2b\x2a\x2b\x2f\x2f\x32\x32"
        "\x32\x3c\x3c\x39\x39\x46\x46\x48\x56\x56\x67\xff\xc4\x00\x4b\x00"
        "\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x05\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x06\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x11\x01\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\xff\xc0\x00\x11\x08\x00\x10\x00"
        "\x10\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00\xff\xda\x00\x0c\x03"
        "\x01\x00\x02\x11\x03\x11\x00\x3f\x00\x82\x01\xd8\xeb\xff\xd9",
        223);
    return jpeg;
}

}  // namespace zelvo::sim
