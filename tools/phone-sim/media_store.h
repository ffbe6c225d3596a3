#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::sim {

class Vfs;

// The phone's media store: the photos and videos in the shared storage's
// DCIM, Pictures and Movies folders, each with a row id that stays the same
// for the same path while the phone runs.
class MediaStore {
  public:
    explicit MediaStore(const Vfs& vfs);

    struct Item {
        int64_t id = 0;
        int mediaType = 0;  // 1 image, 3 video
        uint64_t size = 0;
        int64_t modifiedSeconds = 0;
        std::string path;  // "/storage/emulated/0/DCIM/Camera/a.jpg"
    };

    // Every photo and video, in id order.
    std::vector<Item> scan();
    std::optional<Item> find(int64_t id);
    // content call ... scan_file: the id given to a path (assigned when new).
    int64_t idOf(const std::string& canonicalPath);

    // A small JPEG standing for every thumbnail.
    static const std::string& thumbnail();

  private:
    const Vfs& vfs_;
    std::mutex mutex_;
    std::map<std::string, int64_t> ids_;
    int64_t nextId_ = 1000;
};

}  // namespace zelvo::sim
